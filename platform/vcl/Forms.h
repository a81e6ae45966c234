// Forms: frameless top-level windows that draw their own non-client area (sizing or
// dialog frame, caption bar, menu bar) and take part in the message protocol.
//
// Construction is two-phase, because the classic order of a form's construction runs
// base-class steps after the derived class's settings (a derived form sets a hint, then
// the base applies the stored design, then the derived form continues):
//   1. The C++ constructors only make the object: widgets and defaults that need no order.
//      They must not rely on virtual calls reaching the derived class.
//   2. The virtual Create() chain does the classic construction. It runs once, right after
//      the C++ object is complete, called by vcl::CreateForm<F>(owner) or by
//      Application->CreateForm(ref). TForm::Create() is: BeginLoading, the virtual Design()
//      (the stored design), EndLoading, then OnCreate (an escaping error is shown and
//      construction goes on). A derived class overrides Create(), does its own steps around
//      a call of its base's Create(), and never calls Design() itself.
//   Design() is overridden by the most-derived form that has a stored design. It first calls
//   the base's Design() where a base has a design of its own, then creates its components
//   in stored order, owned by the form, sets their properties, and binds handlers as
//   lambdas that call the form's methods.
//   A form whose Create() has not run yet runs it at its first Show()/ShowModal().
// Destruction is the plain C++ destructor chain, most-derived first: a derived form may
// still use the window in its destructor (it exists until ~TControl). A form owned by the
// application is freed by the application. There is no OnDestroy event: the derived
// parts are gone by the time TForm's destructor runs, so put such work in a destructor.
//
// Geometry: Left, Top, Width, Height are the OUTER rectangle (frame included) in screen
// coordinates; ClientWidth/ClientHeight are the client area, a child widget inside the
// frame where controls go (ClientWidget()).
//
// Messages: Qt events become messages. Perform() / Application->SendMessage() reach
// Dispatch() -> WndProc() -> the per-message virtual handler (WMSize, WMNCPaint, ...) ->
// DefaultHandler(), the default window processing (hit-testing, frame painting, moving,
// sizing, the caption buttons, the system menu), which is the frame's (FormFrame.h); the
// menu bar is FormMenuBar.h. A derived form overrides a handler and calls the base's
// handler (or DefaultHandler) for the default processing.
#pragma once

#include "platform/vcl/AppForm.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/FormHost.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QIcon>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace vcl {

enum TPosition { poDesigned, poScreenCenter };

enum TFormStyle { fsNormal, fsStayOnTop };

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl, public TMessageTarget, public IFormHost, public IApplicationForm {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // The classic construction (see the header comment). Runs once.
    virtual void Create();
    bool Created() const noexcept { return created_; }

    // The window handle: the form as a message target.
    HWND Handle() noexcept override { return this; }
    QWidget* ClientWidget() const override;

    // Messages sent to this form, handled at once.
    LRESULT Perform(unsigned Msg, WPARAM WParam, LPARAM LParam);
    void Dispatch(TMessage& Message) override;

    // The outer rectangle; setting it while maximised changes the rectangle that a
    // restore goes back to.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    // The outer rectangle in screen coordinates.
    TRect WindowRect() const override;
    // The rectangle a restore of a maximised form goes back to (the current one otherwise).
    QRect NormalBounds() const;

    // Also the window's title as the desktop shows it.
    QString Caption() const override;
    void SetCaption(const QString& v) override;

    const QIcon& Icon() const noexcept override { return icon_; }
    void SetIcon(const QIcon& v);

    TBorderStyle BorderStyle() const noexcept override { return borderStyle_; }
    void SetBorderStyle(TBorderStyle v);
    TBorderIcons BorderIcons() const noexcept override { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v);
    // The form's own state. Minimising the whole application leaves it unchanged.
    TWindowState WindowState() const noexcept override { return windowState_; }
    void SetWindowState(TWindowState v);
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition v) { position_ = v; }
    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle v);

    // The menu shown in the menu bar; not owned through this property.
    TMainMenu* Menu() const noexcept override { return menu_; }
    void SetMenu(TMainMenu* v) override;

    // The control that gets the focus when the form is shown.
    TControl* ActiveControl() const noexcept { return activeControl_; }
    void SetActiveControl(TControl* v);

    void SetCursor(TCursor v) override;

    // Visible is the form's own flag; whether it is on the screen also depends on the
    // application window (a minimised application takes every form off the screen).
    bool Visible() const override;
    void SetVisible(bool v) override;
    // Shows and activates the form.
    void Show();
    void Hide();
    // The classic close: OnCloseQuery, then OnClose with the action (caHide by default,
    // ends the modal loop of a modal form, ends the program for the main form).
    void Close();
    // Shows the form modally and runs a loop until ModalResult is set (or the form is
    // closed, which gives mrCancel). Returns the result; the form is hidden afterwards.
    TModalResult ShowModal();
    TModalResult ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(TModalResult v);
    bool Modal() const noexcept { return modal_; }

    // Whether this form is the active window.
    bool Active() const override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // --- Non-client geometry (window coordinates: origin at the outer top-left corner).
    // The frame thickness across and down for the border style (0 for bsNone).
    int FrameWidth() const;
    // The caption bar including the line below it; empty for bsNone.
    TRect CaptionBarRect() const override;
    TRect MenuBarRect() const override;
    // The client area in window coordinates.
    TRect ClientRectInWindow() const override;
    // The caption-button boxes of the default caption layout (empty when absent).
    using TCaptionButtons = vcl::TCaptionButtons;
    TCaptionButtons CaptionButtonRects() const;
    // The box of menu-bar item index; empty when the item or the bar is not shown.
    TRect MenuItemRect(int index) const;

    // --- The menu bar as assistive technology works it.
    // The menu-bar item whose popup is open, or -1.
    int OpenMenuItem() const noexcept;
    // The popup open from the menu bar, or nullptr.
    QMenu* OpenPopup() const noexcept;
    // Presses menu-bar item index as a click on it does: opens its popup (or runs it when
    // it has none), closes its popup when that is open, moves to it from another open one.
    // Takes effect once the current event is done, so the caller is not held while the
    // popup stays open.
    void PressMenuItem(int index);

    // Called by the application window when the whole program is minimised or restored.
    void HideForApplication() override;
    void ShowForApplication() override;
    bool HiddenByApplication() const noexcept { return hiddenByApp_; }

    // A window surface: a canvas over the whole window (GetWindowDC / ReleaseDC).
    // What is painted appears on the screen once the object goes.
    class TWindowDC : public TWindowSurfaceDC {
    public:
        explicit TWindowDC(TForm& form) : TWindowSurfaceDC(*form.window_) {}
    };

    // Repaints the whole non-client area (the frame is recomputed first), as
    // SetWindowPos with SWP_FRAMECHANGED does.
    void FrameChanged();
    // Marks part of the non-client area (window coordinates) for a WM_NCPAINT.
    void InvalidateFrame(const QRegion& region) override;

protected:
    // The stored design; see the header comment.
    virtual void Design() {}

    virtual void WndProc(TMessage& Message);
    // The default processing of a message.
    virtual void DefaultHandler(TMessage& Message);

    // Per-message handlers. The base versions are the platform form's own handling.
    virtual void WMNCActivate(TMessage& Message);
    virtual void WMNCPaint(TMessage& Message);
    virtual void WMNCHitTest(TMessage& Message);
    virtual void WMSize(TMessage& Message);
    virtual void WMSetCursor(TMessage& Message);
    virtual void WMSysColorChange(TMessage& Message);
    virtual void WMSysCommand(TMessage& Message);
    virtual void WMActivate(TMessage& Message);
    virtual void WMClose(TMessage& Message);

    // Sets the pointer shape over the non-client area (the answer to WM_SETCURSOR).
    void SetFrameCursor(const QCursor& cursor) override;

    void TextChanged() override;

private:
    friend class TApplication;

    // IFormHost: what only the form's parts ask and tell.
    bool HandleAllocated() const noexcept override { return handleAllocated_; }
    // IApplicationForm
    QWidget* TopLevelWidget() const noexcept override { return Widget(); }
    TFormWindow& Window() const noexcept override { return *window_; }
    TFormFrame& Frame() const noexcept override { return *frame_; }
    TFormMenuBar& MenuBar() const noexcept override { return *menuBar_; }
    TRect CaptionButtonRect(int hit) const override;
    unsigned CaptionButtonState(int hit) const override;
    void MenuBarItemChanged(int index) override;
    void ApplyGeometry(const QRect& outer) override;
    void LayoutClient() override;
    void NotifySize(bool force) override;
    void DoMaximize() override;
    void DoMinimize() override;
    void DoRestore() override;
    void Iconify();
    void Deiconify();
    void ApplyPosition();
    void ApplyStayOnTop(bool on);
    // NormalizeTopMosts / RestoreTopMosts of the application.
    void SuspendTopMost(bool suspend);
    bool CloseQuery();
    TCloseAction DoClose();
    QRect WorkArea() const;
    void RaiseAndActivate() override;
    // The menu or its items changed: new access keys, and the bar may come or go.
    void MenuChanged() override;
    void ActivationChanged(bool active) override;
    void DesktopStateChanged(bool minimized) override;

    TFormWindow* window_ = nullptr;
    QWidget* client_ = nullptr;
    // The non-client parts; made in the constructor, before anything lays out the form.
    std::unique_ptr<TFormFrame> frame_;
    std::unique_ptr<TFormMenuBar> menuBar_;
    bool created_ = false;
    bool handleAllocated_ = false;
    QIcon icon_;
    TBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TWindowState windowState_ = wsNormal;
    TWindowState stateBeforeMinimize_ = wsNormal;
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    bool topMostSuspended_ = false;
    TMainMenu* menu_ = nullptr;
    TControl* activeControl_ = nullptr;
    std::optional<QRect> normalBounds_;
    bool positionApplied_ = false;
    bool hiddenByApp_ = false;
    bool changingState_ = false;
    bool modal_ = false;
    TModalResult modalResult_ = mrNone;
    std::function<void()> quitModal_;
    QSize lastSize_;
    int lastSizeType_ = -1;
};

// The form a control sits on (the control itself when it is a form), or nullptr.
TForm* GetParentForm(TControl* control);

// The active form of the program, or nullptr when another program is active.
TForm* ActiveForm();
// The active window: the active form's handle, or nullptr.
HWND GetActiveWindow();

// Makes a form and runs its classic construction (see the header comment).
template <class F> F* CreateForm(TComponent* AOwner) {
    auto form = std::make_unique<F>(AOwner);
    form->Create();
    return form.release();
}

} // namespace vcl
