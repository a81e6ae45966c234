#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Application.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <array>

namespace vcl {

std::function<void(unsigned type)> MessageBeepHook;
std::function<TModalResult(const TMessageDlgRequest& request)> MessageDlgHook;

namespace {

struct TButtonInfo {
    TMsgDlgButtons flag;
    const char* text;
    QMessageBox::ButtonRole role;
    TModalResult result;
};

constexpr std::array<TButtonInfo, 10> kButtons = {{
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
}};

constexpr const char* kResultProperty = "vclModalResult";

QMessageBox::Icon iconFor(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBeep(unsigned type) {
    if (MessageBeepHook) {
        MessageBeepHook(type);
        return;
    }
    QApplication::beep();
}

QString MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirm";
    case TMsgDlgType::mtCustom:
        break;
    }
    return Application != nullptr ? Application->Title() : QApplication::applicationName();
}

std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& caption, const QString& msg,
                                                 TMsgDlgType type, TMsgDlgButtons buttons,
                                                 const QString& detail) {
    // No parent: the caller owns the box alone, whatever happens to the windows meanwhile.
    auto box = std::make_unique<QMessageBox>();
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(iconFor(type));
    box->setWindowTitle(caption);
    box->setText(msg);
    box->setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box->setInformativeText(detail);
        // Plain text like the text above it, never read as markup.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    if (buttons == 0) {
        buttons = mbOK;
    }
    QPushButton* first = nullptr;
    QPushButton* escape = nullptr;
    int count = 0;
    for (const TButtonInfo& b : kButtons) {
        if ((buttons & b.flag) == 0) {
            continue;
        }
        QPushButton* button = box->addButton(QString::fromLatin1(b.text), b.role);
        button->setProperty(kResultProperty, b.result);
        ++count;
        if (first == nullptr) {
            first = button;
        }
        if (b.result == mrCancel || (b.result == mrNo && escape == nullptr)) {
            escape = button;
        }
    }
    box->setDefaultButton(first);
    // Escape answers Cancel (or No); a box with a single button closes with it.
    box->setEscapeButton(escape != nullptr ? escape : (count == 1 ? first : nullptr));
    return box;
}

TModalResult MessageDlgResult(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) {
        return mrCancel;
    }
    bool ok = false;
    const int result = clicked->property(kResultProperty).toInt(&ok);
    return ok ? result : mrCancel;
}

TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlg(MessageDlgCaption(type), msg, type, buttons);
}

TModalResult MessageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                        TMsgDlgButtons buttons, const QString& detail) {
    if (MessageDlgHook) {
        return MessageDlgHook(TMessageDlgRequest{caption, msg, type, buttons, detail});
    }
    const std::unique_ptr<QMessageBox> box =
        CreateMessageDialog(caption, msg, type, buttons, detail);
    box->exec();
    return MessageDlgResult(*box);
}

} // namespace vcl
