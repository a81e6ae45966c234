/*
 * Carries the program's message traffic on Qt's event loop. A posted message travels as a Qt event
 * to a private receiver object, passes OnMessage and, unless handled there, goes through the same
 * synchronous dispatch as SendMessage, which drops windows not registered as targets. The receiver
 * also turns the dispatcher's about-to-block signal into hint and idle work. Errors that escape
 * handlers end in ShowException. A QApplication must exist before the application object is made,
 * and loops run through RunLoop are listed so that Terminate can end them.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/SystemMetrics.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace vcl {

TApplication* Application = nullptr;

namespace {

// Reserved at run time, so the number cannot clash with Qt's own events or with other registered
// types.
const QEvent::Type kQueuedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class QueuedMessageEvent : public QEvent {
public:
    explicit QueuedMessageEvent(const TMsg& m) : QEvent(kQueuedMessage), msg(m) {}
    TMsg msg;
};

} // namespace

// Receives queued messages and the loop's about-to-wait signal.
class TApplication::Impl : public QObject {
public:
    // The dispatcher exists only once the Qt application does; made earlier, this object would get
    // no idle signal.
    explicit Impl(TApplication& app) : app_(app) {
        if (auto* d = QAbstractEventDispatcher::instance()) {
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
        }
    }
    bool event(QEvent* e) override {
        // The type number is what makes the downcast valid: no other event class may be posted
        // with it.
        if (e->type() == kQueuedMessage) {
            app_.DeliverQueued(static_cast<QueuedMessageEvent*>(e)->msg);
            return true;
        }
        return QObject::event(e);
    }
    void AboutToBlock() {
        // An idle handler can start a nested loop, for instance through an error box, and that
        // loop signals before waiting too. The flag stops Idle from re-entering itself.
        if (inIdle_) {
            return;
        }
        inIdle_ = true;
        app_.Idle();
        inIdle_ = false;
    }
    bool idleAgain = false;

private:
    TApplication& app_;
    bool inIdle_ = false;
};

TApplication::TApplication() : TComponent(nullptr) {
    // Only the first instance takes the global hooks; the destructor makes the same test before
    // giving them back.
    if (Application == nullptr) {
        Application = this;
        // Every form hears of a change of the system colours and repaints its frame.
        SetSysColorsListener([this] { SysColorsChanged(); });
        SetErrorReporter([this](const QString& message) { ShowException(message); });
        SetAppServices(this);
    }
    impl_ = std::make_unique<Impl>(*this);
    appWindow_ = std::make_unique<TApplicationWindow>(*this);
    title_ = QCoreApplication::applicationName();
    appWindow_->SetText(title_);
    // Forms hide rather than close; only Terminate ends the program.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        gui->setQuitOnLastWindowClosed(false);
    }
    if (Screen == nullptr) {
        // Owned by the application, so it goes when the application does.
        new TScreen(this);
    }
}

TApplication::~TApplication() {
    for (QEventLoop* loop : loops_) {
        loop->quit();
    }
    // Owned components go first, while the window, the receiver and the global pointer still exist
    // for calls they make back during teardown.
    DestroyComponents();
    appWindow_.reset();
    // Deleting the receiver also discards the messages still queued for it and cuts the idle
    // connection.
    impl_.reset();
    if (Application == this) {
        SetSysColorsListener(nullptr);
        SetErrorReporter(nullptr);
        SetAppServices(nullptr);
        Application = nullptr;
    }
}

void TApplication::SysColorsChanged() {
    const std::vector<TForm*> forms = Forms();
    for (TForm* f : forms) {
        SendMessage(f->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    }
    // A second pass over the current list: frames are repainted after the message has gone round,
    // and forms added meanwhile are included.
    for (TForm* f : Forms()) {
        f->FrameChanged();
    }
}

void TApplication::Initialize() {}

void TApplication::SetIcon(const QIcon& value) {
    icon_ = value;
    QApplication::setWindowIcon(value);
}

void TApplication::Run() {
    if (terminated_) {
        return;
    }
    if (mainForm_ != nullptr) {
        mainForm_->Show();
    }
    // Showing the form can run code that calls Terminate. No loop is listed yet at that point, so
    // the flag is the only trace of it.
    if (terminated_) {
        return;
    }
    QEventLoop loop;
    RunLoop(loop);
}

// Blocks until the loop quits. Once terminated_ is set it stays set, so a modal loop requested
// during shutdown returns at once.
void TApplication::RunLoop(QEventLoop& loop) {
    if (terminated_) {
        return;
    }
    loops_.push_back(&loop);
    // Unlists the loop on every way out, exceptions included, so Terminate is not left with a
    // pointer to a loop its caller has destroyed.
    struct PopOnExit {
        std::vector<QEventLoop*>& loops;
        QEventLoop* loop;
        ~PopOnExit() { loops.erase(std::remove(loops.begin(), loops.end(), loop), loops.end()); }
    } pop{loops_, &loop};
    loop.exec();
}

// quit() only asks: each exec returns when control gets back to it, innermost loop first, and the
// code after this call still runs.
void TApplication::Terminate() {
    terminated_ = true;
    // Our own loops only: quitting Qt's would stop every later loop of the process.
    for (QEventLoop* loop : loops_) {
        loop->quit();
    }
}

// Only the outermost call acts. Two nested calls raise the level 0, 1, 2 and the first suspends;
// the restores go 2, 1, 0 and the last one lifts it. A form shown in between is not recorded.
void TApplication::NormalizeTopMosts() {
    if (topMostLevel_++ > 0) {
        return;
    }
    topMosts_.clear();
    for (TForm* f : forms_) {
        if (f->FormStyle() == fsStayOnTop && f->Visible()) {
            topMosts_.push_back(f);
            f->SuspendTopMost(true);
        }
    }
}

void TApplication::RestoreTopMosts() {
    // A restore without a matching normalize is ignored, so the level cannot drop below zero.
    if (topMostLevel_ == 0 || --topMostLevel_ > 0) {
        return;
    }
    for (TForm* f : topMosts_) {
        f->SuspendTopMost(false);
    }
    topMosts_.clear();
}

void TApplication::SetTitle(const QString& value) {
    title_ = value;
    // Not the toolkit's display name: it would be appended to every window's title.
    appWindow_->SetText(value);
}

QString TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath();
}

void TApplication::SetHint(const QString& value) {
    if (value == hint_) {
        return;
    }
    // Stored before the handler runs, so OnHint reads the new text, and setting the same hint from
    // inside it ends at the test above.
    hint_ = value;
    if (OnHint) {
        Guard(this, [this] { OnHint(this); });
    }
}

void TApplication::Guard(TObject* Sender, const std::function<void()>& handler) {
    (void)Sender;
    RunGuardedWith(handler, [this](const QString& message) { ShowException(message); });
}

void TApplication::ShowException(const QString& message) {
    QString text = message.trimmed();
    if (!text.isEmpty() && !text.endsWith('.')) {
        text += '.';
    }
    if (ErrorBoxHook) {
        ErrorBoxHook(title_, text);
        return;
    }
    if (Screen != nullptr) {
        // The box is shown under the normal arrow even while a long action has the
        // hourglass up.
        const TCursor saved = Screen->Cursor();
        Screen->SetCursor(crDefault);
        CreateMessageDialog(title_, text, TMsgDlgType::mtError, mbOK)->ShowModal();
        Screen->SetCursor(saved);
    } else {
        CreateMessageDialog(title_, text, TMsgDlgType::mtError, mbOK)->ShowModal();
    }
}

void TApplication::Idle() {
    if (menuLoops_ == 0) {
        IdleHint();
    }
    // Starts as true, so a handler that leaves it alone lets the loop wait; only setting it to
    // false asks for another round.
    bool done = true;
    if (OnIdle) {
        Guard(this, [&] { OnIdle(this, done); });
    }
    if (!done) {
        // Not done yet: wake the loop again instead of waiting for input.
        QTimer::singleShot(0, impl_.get(), [] {});
    }
}

void TApplication::IdleHint() {
    // The hint of the control under the pointer: the first non-empty one up the parent chain.
    QString hint;
    if (QWidget* w = QApplication::widgetAt(QCursor::pos())) {
        // Two walks: up the widgets to the nearest one that belongs to a control, then up that
        // control's parents. A label without a hint on a panel hinted "Tools" gives "Tools".
        for (; w != nullptr && hint.isEmpty(); w = w->parentWidget()) {
            if (TControl* c = TControl::FromWidget(w)) {
                for (TControl* p = c; p != nullptr; p = p->Parent()) {
                    if (!p->Hint().isEmpty()) {
                        hint = p->Hint();
                        break;
                    }
                }
                break;
            }
        }
    }
    SetHint(GetLongHint(hint));
}

void TApplication::PostMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    // Qt takes ownership of the event. The target is not checked here but at delivery, since the
    // window may go in between.
    QCoreApplication::postEvent(impl_.get(),
                                new QueuedMessageEvent(TMsg{hwnd, msg, wParam, lParam}));
}

LRESULT TApplication::SendMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The lookup compares addresses without touching the window, so a handle left over from a
    // destroyed one can be tested.
    if (hwnd == nullptr || !IsTarget(hwnd)) {
        return 0;
    }
    TMessage m{msg, wParam, lParam, 0};
    Guard(this, [&] { hwnd->Dispatch(m); });
    return m.Result;
}

void TApplication::DeliverQueued(const TMsg& queued) {
    // A copy that OnMessage may rewrite, target included; the changed message is what gets
    // dispatched.
    TMsg msg = queued;
    bool handled = false;
    if (OnMessage) {
        Guard(this, [&] { OnMessage(msg, handled); });
    }
    if (!handled) {
        SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

void TApplication::RegisterTarget(HWND hwnd) {
    targets_.push_back(hwnd);
}

void TApplication::UnregisterTarget(HWND hwnd) {
    // Removes every entry for the window, so one call undoes repeated registrations.
    targets_.erase(std::remove(targets_.begin(), targets_.end(), hwnd), targets_.end());
}

bool TApplication::IsTarget(HWND hwnd) const {
    return std::find(targets_.begin(), targets_.end(), hwnd) != targets_.end();
}

HWND TApplication::Handle() const {
    return appWindow_.get();
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
}

void TApplication::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    topMosts_.erase(std::remove(topMosts_.begin(), topMosts_.end(), form), topMosts_.end());
    // With the main form gone, the next form made through CreateForm takes its place.
    if (mainForm_ == form) {
        mainForm_ = nullptr;
    }
}

std::vector<IApplicationForm*> TApplication::ApplicationForms() const {
    return {forms_.begin(), forms_.end()};
}

IApplicationForm* TApplication::MainApplicationForm() const {
    return mainForm_;
}

bool TApplication::AppMinimized() const {
    return appWindow_->Minimized();
}

IApplicationForm* TApplication::ActiveApplicationForm() const {
    return ActiveForm();
}

} // namespace vcl
