#include "forms/TZelFormSrc.h"

#include "forms/TZelRegistrySrc.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

using namespace vcl;

namespace {

// The hooks as recognisable objects, so a form can tell whether they are still its own.
struct ZelMessageHook {
    TZelForm* form;
    void operator()(TMsg& Msg, bool& Handled) const { form->AppMessage(Msg, Handled); }
};

struct ZelIdleHook {
    TZelForm* form;
    void operator()(TObject* Sender, bool& Done) const { form->AppIdle(Sender, Done); }
};

// Closes the shared registry's open key when a load or save ends, however it ends.
class CloseKeyGuard {
public:
    explicit CloseKeyGuard(TRegistry& r) : r_(r) {}
    ~CloseKeyGuard() { r_.CloseKey(); }
    CloseKeyGuard(const CloseKeyGuard&) = delete;
    CloseKeyGuard& operator=(const CloseKeyGuard&) = delete;

private:
    TRegistry& r_;
};

// A stored width or height no frame can have (a hand-edited 0 x 0 would be an invisible
// window) takes the design's; one larger than the work area is held to it.
int UsableExtent(int stored, int design, int minimum, int available) {
    if (stored < minimum) {
        return design;
    }
    return available > 0 ? std::min(stored, available) : stored;
}

// The work area of the screen a point lies on, else of the primary screen.
QRect WorkAreaAt(const QPoint& p) {
    const QScreen* screen = QGuiApplication::screenAt(p);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QString MainFormCaption() {
    TForm* main = Application->MainForm();
    return main != nullptr ? main->Caption() : Application->AppWindow().Text();
}

} // namespace

TZelForm::TZelForm(TComponent* AOwner) : TGradientForm(AOwner) {}

TZelForm::~TZelForm() {
    if (savePosition_ && !regKey_.isEmpty()) {
        // Whatever goes wrong while saving, the form and the program still end.
        try {
            SavePlacement();
        } catch (const std::exception&) {
        }
    }
    ReleaseHooks();
}

void TZelForm::Create() {
    SetRegKey(QString());
    savePosition_ = false;
    // Before the stored design, so a design value would replace it.
    SetHint(QStringLiteral("Ready."));
    TGradientForm::Create();
    SetGradientOnInactive(true);
    appTitle_ = Application->Title();
    // The form constructed last owns both hooks.
    Application->OnMessage = ZelMessageHook{this};
    Application->OnIdle = ZelIdleHook{this};
    if (savePosition_ && !regKey_.isEmpty()) {
        RestorePlacement();
    }
}

void TZelForm::SetRegKey(const QString& Value) {
    if (!Value.isEmpty() && !Value.startsWith('\\')) {
        regKey_ = QLatin1Char('\\') + Value;
    } else {
        regKey_ = Value;
    }
}

void TZelForm::RestorePlacement() {
    auto fallback = [this] {
        SetTop(25);
        SetLeft(25);
    };
    if (SharedRegistry == nullptr) {
        fallback();
        return;
    }
    TZelRegistry& reg = *SharedRegistry;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // A key left open elsewhere must not answer for ours: a key that cannot be opened
    // shows up as failing reads.
    reg.CloseKey();
    CloseKeyGuard close(reg);
    reg.OpenKey(regKey_, true);
    const QSize design(Width(), Height());
    try {
        if (reg.ReadBool(QStringLiteral("WindowMaximised"))) {
            SetWindowState(wsMaximized);
            return;
        }
        SetTop(reg.ReadInteger(QStringLiteral("Top")));
        SetLeft(reg.ReadInteger(QStringLiteral("Left")));
        if (saveSize_) {
            const QRect work = WorkAreaAt(QPoint(Left(), Top()));
            SetHeight(UsableExtent(reg.ReadInteger(QStringLiteral("Height")), design.height(),
                                   GetSystemMetrics(SM_CYMINTRACK), work.height()));
            SetWidth(UsableExtent(reg.ReadInteger(QStringLiteral("Width")), design.width(),
                                  GetSystemMetrics(SM_CXMINTRACK), work.width()));
        }
    } catch (const Exception&) {
        fallback();
        return;
    }
    // A window whose caption bar lies on no screen (a monitor since removed) could not be
    // reached to move it back: it starts where a first start would.
    TRect caption = GetCaptionRect();
    caption.Offset(Left(), Top());
    const QList<QScreen*> screens = QGuiApplication::screens();
    bool reachable = screens.isEmpty();
    for (const QScreen* s : screens) {
        reachable = reachable || s->geometry().intersects(caption.ToQRect());
    }
    if (!reachable) {
        fallback();
    }
}

void TZelForm::SavePlacement() {
    if (SharedRegistry == nullptr) {
        return;
    }
    TZelRegistry& reg = *SharedRegistry;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.CloseKey();
    CloseKeyGuard close(reg);
    if (!reg.OpenKey(regKey_, true)) {
        throw ERegistryException(QStringLiteral("Failed to create key ") + regKey_);
    }
    reg.WriteBool(QStringLiteral("WindowMaximised"), WindowState() == wsMaximized);
    reg.WriteInteger(QStringLiteral("Top"), Top());
    reg.WriteInteger(QStringLiteral("Left"), Left());
    reg.WriteInteger(QStringLiteral("Height"), Height());
    reg.WriteInteger(QStringLiteral("Width"), Width());
}

void TZelForm::ReleaseHooks() {
    if (Application == nullptr) {
        return;
    }
    if (const auto* h = Application->OnMessage.target<ZelMessageHook>(); h && h->form == this) {
        Application->OnMessage = nullptr;
    }
    if (const auto* h = Application->OnIdle.target<ZelIdleHook>(); h && h->form == this) {
        Application->OnIdle = nullptr;
    }
}

void TZelForm::WMSysCommand(TMessage& Message) {
    if (Message.WParam == SC_MINIMIZE) {
        MinimizeApplication();
        return;
    }
    TGradientForm::WMSysCommand(Message);
}

void TZelForm::MinimizeApplication() {
    TApplicationWindow& appWindow = Application->AppWindow();
    Application->NormalizeTopMosts();
    appWindow.Activate();
    appWindow.SetRect(QRect(Left(), Top(), Width(), Height()));
    appWindow.SetText(MainFormCaption());
    appWindow.ShowWindow(SW_MINIMIZE);
    appWindow.SetText(appTitle_);
}

void TZelForm::AppMessage(TMsg& Msg, bool& Handled) {
    if (Msg.message != WM_SYSCOMMAND) {
        return;
    }
    if (Msg.wParam == SC_MINIMIZE) {
        MinimizeApplication();
        Handled = true;
    } else if (Msg.wParam == SC_RESTORE) {
        TApplicationWindow& appWindow = Application->AppWindow();
        appWindow.Activate();
        appWindow.SetText(MainFormCaption());
        appWindow.ShowWindow(SW_RESTORE);
        appWindow.SetText(appTitle_);
        appWindow.SetRect(QRect(Screen->Width() / 2, Screen->Height() / 2, 0, 0));
        Application->RestoreTopMosts();
        Handled = true;
    }
}

void TZelForm::AppIdle(TObject* Sender, bool& Done) {
    (void)Sender;
    (void)Done;
    if (Screen->Cursor() != crAppStart) {
        Screen->SetCursor(crDefault);
    }
}
