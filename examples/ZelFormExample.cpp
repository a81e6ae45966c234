// A bare persistent form: the gradient caption bar with icon, white title and three
// buttons over a sizing frame. It remembers where it was left under its own key.
#include "forms/TZelFormSrc.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/vcl/Application.h"

#include <QApplication>

namespace {

class ExampleForm : public TZelForm {
public:
    using TZelForm::TZelForm;

protected:
    void Design() override {
        TZelForm::Design();
        OnCreate = [this](vcl::TObject*) {
            SetSavePosition(true);
            SetSaveSize(true);
            SetRegKey(QStringLiteral("Software\\Tarnwell\\ZelFormExample"));
        };
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationName(QStringLiteral("ZelFormExample"));
    const TSharedRegistryScope registry;
    vcl::TApplication app;
    app.Initialize();
    app.SetTitle(QStringLiteral("Zel Form Example"));
    ExampleForm* form = nullptr;
    app.CreateForm(form);
    app.Run();
    return 0;
}
