// The application object: title, hint, the single hook slots, the hidden application
// window, the message queue and the event loop.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/AppServices.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;

namespace vcl {

class IApplicationForm;
class TForm;
class TApplicationWindow;

using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TApplication : public TComponent, public IApplicationServices {
public:
    // Needs a QApplication; becomes the one `Application` and makes the screen object.
    TApplication();
    ~TApplication() override;

    void Initialize();
    const QString& Title() const noexcept override { return title_; }
    void SetTitle(const QString& value);
    const QIcon& Icon() const noexcept override { return icon_; }
    void SetIcon(const QIcon& value);
    // Full path of the running executable.
    QString ExeName() const;

    // Creates a form owned by the application and runs its classic construction; the
    // first one becomes the main form.
    template <class F> void CreateForm(F*& Reference);
    TForm* MainForm() const noexcept override { return mainForm_; }
    // Shows the main form and runs the loop until Terminate (closing the main form does
    // that). The forms stay until the application object is destroyed.
    void Run();
    // Ends the loop, and every modal loop running inside it.
    void Terminate() override;
    bool Terminated() const noexcept override { return terminated_; }
    // Runs a nested loop (a modal form's) that Terminate also ends.
    void RunLoop(QEventLoop& loop) override;

    // The hint of the control under the pointer; OnHint runs when it changes.
    const QString& Hint() const noexcept { return hint_; }
    void SetHint(const QString& value) override;
    TNotifyEvent OnHint;

    // Single slots: whoever assigns last owns them.
    // Every message taken from the queue, before dispatch: what PostMessage queued, the
    // desktop's restore of a minimised program among them (input reaches the widgets as
    // Qt events, not through this queue).
    TMessageEvent OnMessage;
    TIdleEvent OnIdle; // each time the loop is about to wait

    // The hidden window that owns every form.
    HWND Handle() const override;
    bool AppMinimized() const override;
    TApplicationWindow& AppWindow() const { return *appWindow_; }

    // Counted pair: the first Normalize takes the program's stay-on-top windows out of
    // the top layer, the balancing Restore puts them back.
    void NormalizeTopMosts();
    void RestoreTopMosts();

    // Queue a message for a window: it passes OnMessage, then reaches the window's handler.
    void PostMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    // Deliver at once to the window's handler, as a sent message (OnMessage is not called).
    LRESULT SendMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;

    // Runs a handler; an error that escapes it is shown in the error box and the
    // program goes on.
    void Guard(TObject* Sender, const std::function<void()>& handler);
    // Shows the error box for an error: the message, captioned with the title.
    void ShowException(const QString& message);
    // Tests answer the error box instead of a person; empty shows a real box.
    std::function<void(const QString& caption, const QString& text)> ErrorBoxHook;

    // Works out the hint from the control under the pointer and runs OnIdle; called by
    // the loop when it is about to wait. Public so tests can drive an idle moment.
    void Idle();
    // While a menu is open its highlighted item gives the hint, not the pointer.
    void BeginMenuLoop() override { ++menuLoops_; }
    void EndMenuLoop() override { --menuLoops_; }
    bool InMenuLoop() const noexcept { return menuLoops_ > 0; }

    // Messages and windows: a target registers while it exists so queued messages to a
    // dead window are dropped.
    void RegisterTarget(HWND hwnd) override;
    void UnregisterTarget(HWND hwnd) override;
    bool IsTarget(HWND hwnd) const override;

    // Forms register here so the application window can hide and show them together.
    void AddForm(TForm* form) override;
    void RemoveForm(TForm* form) override;
    const std::vector<TForm*>& Forms() const noexcept { return forms_; }
    // The same forms as the application window sees them, and the active one (nullptr
    // when another program is active).
    std::vector<IApplicationForm*> ApplicationForms() const override;
    IApplicationForm* MainApplicationForm() const override;
    IApplicationForm* ActiveApplicationForm() const override;

private:
    class Impl;
    friend class Impl;
    void DeliverQueued(const TMsg& msg);
    void IdleHint();
    // Sends every form WM_SYSCOLORCHANGE, then has each repaint its frame.
    void SysColorsChanged();

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<TApplicationWindow> appWindow_;
    QString title_;
    QIcon icon_;
    QString hint_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int topMostLevel_ = 0;
    std::vector<TForm*> topMosts_;
    int menuLoops_ = 0;
    std::vector<QEventLoop*> loops_;
    std::vector<TForm*> forms_;
    std::vector<HWND> targets_;
};

// The one application object.
extern TApplication* Application;

template <class F> void TApplication::CreateForm(F*& Reference) {
    Reference = vcl::CreateForm<F>(this);
    if (mainForm_ == nullptr) {
        mainForm_ = Reference;
    }
}

} // namespace vcl
