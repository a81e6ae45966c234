/*
 * Implements a form with a Windows-style life cycle on top of a frameless Qt window. Messages
 * enter at WndProc, pass a handler for their kind and mostly end in the frame object's default
 * handling. In the other direction, changes of size, state and frame set the window's geometry,
 * lay out the client widget, send WM_SIZE and mark the frame for painting. Create must have run
 * before sizes, activation and desktop changes are reported, and Show and ShowModal see to that.
 * Two flags keep state changes apart: changingState_ marks those the form makes itself, and
 * hiddenByApp_ marks a form taken off the screen together with the program.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/FormAccessible.h"
#include "platform/vcl/FormFrame.h"
#include "platform/vcl/FormMenuBar.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/WindowManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace vcl {

namespace {

// Raises a window to the top; the offscreen platform has no stacking order to change.
void Raise(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise();
    }
}

// Runs f with a flag set, so state changes we cause ourselves are not taken for the
// desktop's.
// The window of a new form. The factory goes in before anything asks for the window's
// accessible interface, which is cached for the window's lifetime.
TFormWindow* MakeFormWindow(TForm& form) {
    InstallFormAccessibleFactory();
    // Runs while the form's base class is still being built, so the window may store the reference
    // but not use it yet.
    return new TFormWindow(form);
}

template <class F> void WithFlag(bool& flag, F&& f) {
    // The earlier value is put back, not false, because calls nest: Show sets the flag and calls
    // Iconify, which sets it again, and the rest of Show must still run flagged.
    const bool saved = flag;
    flag = true;
    f();
    flag = saved;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, MakeFormWindow(*this)), frame_(std::make_unique<TFormFrame>(*this)),
      menuBar_(std::make_unique<TFormMenuBar>(*this)) {
    // The cast holds because the widget passed to the base class came from MakeFormWindow.
    window_ = static_cast<TFormWindow*>(Widget());
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    client_ = new QWidget(window_);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    // With a cursor of its own, the client area does not inherit the sizing cursors that
    // SetFrameCursor puts on the window.
    client_->setCursor(Qt::ArrowCursor);
    // Forms start hidden; Show() puts them on the screen.
    TControl::SetVisible(false);
    TWinControl::SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11));
    SetParentFont(false);
    // The window is not attached yet and ignores resize events, so the client has to be laid out
    // by hand below.
    window_->setGeometry(0, 0, 320, 240);
    LayoutClient();

    // The command is posted, not sent, so that the shortcut has finished before the form closes
    // and perhaps frees itself.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window_);
    closeKey->setContext(Qt::WindowShortcut);
    QObject::connect(closeKey, &QShortcut::activated, window_,
                     [this] { AppServices()->PostMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window_);
    menuKey->setContext(Qt::WindowShortcut);
    QObject::connect(menuKey, &QShortcut::activated, window_, [this] {
        // A space as lParam is the Windows way of asking for the window's system menu.
        AppServices()->SendMessage(Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    });

    if (AppServices() != nullptr) {
        AppServices()->RegisterTarget(this);
        AppServices()->AddForm(this);
    }
    // Comes last, because from here on events reach the form, and it must be whole by then.
    window_->Attach();
}

TForm::~TForm() {
    if (quitModal_) {
        quitModal_();
    }
    // Unlinks both sides, since a menu with another owner outlives the form and must not keep a
    // pointer to it.
    if (menu_ != nullptr) {
        menu_->form_ = nullptr;
        menu_ = nullptr;
    }
    // Owned components (controls, menus) go while the form is still whole.
    DestroyComponents();
    // Detached only after the components are gone, but before the form is unregistered, so that
    // late events of the window do not reach a form being torn down.
    window_->Detach();
    if (AppServices() != nullptr) {
        AppServices()->RemoveForm(this);
        AppServices()->UnregisterTarget(this);
    }
}

// Set-up happens once, at the first Show, ShowModal or explicit call. created_ is set before
// Design runs, so showing the form from inside Design does not start a second creation.
void TForm::Create() {
    if (created_) {
        return;
    }
    created_ = true;
    // While loading is on, NotifySize stays silent, so the bounds set by Design cause no stream of
    // WM_SIZE messages.
    BeginLoading();
    try {
        Design();
    } catch (...) {
        // Loading must end on the failing path too, or the form would go on holding back its size
        // messages.
        EndLoading();
        throw;
    }
    EndLoading();
    // Opens the gate for size, activation and desktop reports. The size is reported before
    // OnCreate runs.
    handleAllocated_ = true;
    NotifySize(false);
    if (OnCreate) {
        RunGuarded(this, [this] { OnCreate(this); });
    }
}

QWidget* TForm::ClientWidget() const {
    return client_;
}
// ---------------------------------------------------------------------------------------
// Messages

LRESULT TForm::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
    // Goes straight to the form's own dispatch without passing through AppServices. The result is
    // 0 unless a handler sets it.
    TMessage m{Msg, WParam, LParam, 0};
    Dispatch(m);
    return m.Result;
}

void TForm::Dispatch(TMessage& Message) {
    WndProc(Message);
}

void TForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCACTIVATE:
        WMNCActivate(Message);
        break;
    case WM_NCPAINT:
        WMNCPaint(Message);
        break;
    case WM_NCHITTEST:
        WMNCHitTest(Message);
        break;
    case WM_SIZE:
        WMSize(Message);
        break;
    case WM_SETCURSOR:
        WMSetCursor(Message);
        break;
    case WM_SYSCOLORCHANGE:
        WMSysColorChange(Message);
        break;
    case WM_SYSCOMMAND:
        WMSysCommand(Message);
        break;
    case WM_ACTIVATE:
        WMActivate(Message);
        break;
    case WM_CLOSE:
        WMClose(Message);
        break;
    default:
        // Messages without a handler of their own go directly to the frame.
        DefaultHandler(Message);
        break;
    }
}

void TForm::WMNCActivate(TMessage& Message) {
    DefaultHandler(Message);
}
void TForm::WMNCPaint(TMessage& Message) {
    DefaultHandler(Message);
}
void TForm::WMNCHitTest(TMessage& Message) {
    DefaultHandler(Message);
}

void TForm::WMSize(TMessage& Message) {
    // The program's handler runs before the default handling.
    if (OnResize) {
        OnResize(this);
    }
    DefaultHandler(Message);
}

void TForm::WMSetCursor(TMessage& Message) {
    // A cursor set for the whole screen wins over the one the frame would pick for the hit
    // position. Result 1 says that the cursor has been dealt with.
    if (Screen != nullptr && Screen->Cursor() != crDefault) {
        SetFrameCursor(Screen->Cursors(Screen->Cursor()));
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}

void TForm::WMSysColorChange(TMessage& Message) {
    DefaultHandler(Message);
}
void TForm::WMSysCommand(TMessage& Message) {
    DefaultHandler(Message);
}

void TForm::WMActivate(TMessage& Message) {
    // The activation state is in the low word of wParam. The focus returns to the active control
    // before OnActivate runs, so the handler already finds it there.
    if (LoWord(static_cast<LPARAM>(Message.WParam)) != WA_INACTIVE) {
        if (activeControl_ != nullptr && activeControl_->Widget() != nullptr &&
            !activeControl_->Widget()->hasFocus()) {
            activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        }
        if (OnActivate) {
            OnActivate(this);
        }
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
    DefaultHandler(Message);
}

void TForm::WMClose(TMessage& Message) {
    (void)Message;
    // The default handling is left out: Close decides what happens to the form.
    Close();
}

void TForm::DefaultHandler(TMessage& Message) {
    frame_->DefaultHandler(Message);
}

void TForm::SetFrameCursor(const QCursor& cursor) {
    window_->setCursor(cursor);
}
// ---------------------------------------------------------------------------------------
// Geometry

int TForm::FrameWidth() const {
    return frame_->BorderWidth();
}

TRect TForm::CaptionBarRect() const {
    return frame_->CaptionBarRect();
}

TRect TForm::MenuBarRect() const {
    return frame_->MenuBarRect();
}

TRect TForm::ClientRectInWindow() const {
    return frame_->ClientRect();
}

TForm::TCaptionButtons TForm::CaptionButtonRects() const {
    return frame_->CaptionButtons();
}

TRect TForm::CaptionButtonRect(int hit) const {
    return frame_->CaptionButtonRect(hit);
}

unsigned TForm::CaptionButtonState(int hit) const {
    return frame_->CaptionButtonState(hit);
}

void TForm::MenuBarItemChanged(int index) {
    NotifyMenuBarItemChanged(*window_, index);
}

TRect TForm::MenuItemRect(int index) const {
    return menuBar_->ItemRect(index);
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Held to the window system's largest widget size, and positions to the same range, so
    // that no edge computed from them can overflow.
    auto size = [](int v) { return std::clamp(v, 0, QWIDGETSIZE_MAX); };
    auto position = [](int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    const QRect r(position(ALeft), position(ATop), size(AWidth), size(AHeight));
    // A maximised form stays as it is. The new bounds are kept and take effect when DoRestore
    // brings it back to normal.
    if (windowState_ == wsMaximized) {
        normalBounds_ = r;
        return;
    }
    ApplyGeometry(r);
}

// The client widget and the surface follow the new geometry before the size is reported. Surface()
// is called only to resize the image. A mere move leaves the client size alone, so NotifySize then
// sends nothing.
void TForm::ApplyGeometry(const QRect& outer) {
    window_->setGeometry(outer);
    LayoutClient();
    window_->Surface();
    NotifySize(false);
}

void TForm::LayoutClient() {
    client_->setGeometry(ClientRectInWindow().ToQRect());
}

int TForm::ClientWidth() const {
    return ClientRectInWindow().Width();
}
int TForm::ClientHeight() const {
    return ClientRectInWindow().Height();
}

void TForm::SetClientWidth(int v) {
    // The part of the width that is not client area is kept: with 320 outside and 312 inside,
    // asking for 400 gives 320 - 312 + 400 = 408. Negative requests count as 0.
    SetWidth(Width() - ClientWidth() + std::max(0, v));
}
void TForm::SetClientHeight(int v) {
    SetHeight(Height() - ClientHeight() + std::max(0, v));
}

TRect TForm::WindowRect() const {
    return {Left(), Top(), Left() + Width(), Top() + Height()};
}

QRect TForm::NormalBounds() const {
    // normalBounds_ holds a value while the form is maximised, or minimised from there. At other
    // times the present geometry is the answer.
    return normalBounds_.value_or(window_->geometry());
}

// Sends WM_SIZE when the client size or the kind of state differs from the last report. The force
// argument sends it regardless, for state changes that may leave the size as it was.
void TForm::NotifySize(bool force) {
    if (!handleAllocated_ || Loading()) {
        return;
    }
    const int type = windowState_ == wsMaximized   ? SIZE_MAXIMIZED
                     : windowState_ == wsMinimized ? SIZE_MINIMIZED
                                                   : SIZE_RESTORED;
    const QSize size(ClientWidth(), ClientHeight());
    if (!force && size == lastSize_ && type == lastSizeType_) {
        return;
    }
    // Recorded before sending, so that a resize handler which lays out the form again without
    // changing its size does not cause another message.
    lastSize_ = size;
    lastSizeType_ = type;
    AppServices()->SendMessage(Handle(), WM_SIZE, static_cast<WPARAM>(type),
                               MakeLParam(static_cast<unsigned short>(size.width()),
                                          static_cast<unsigned short>(size.height())));
}

// The screen is the one under the window's centre. A window whose centre is off every screen uses
// the primary one, and a fixed rectangle serves when there is no screen at all.
QRect TForm::WorkArea() const {
    QScreen* s = QGuiApplication::screenAt(window_->geometry().center());
    if (s == nullptr) {
        s = QGuiApplication::primaryScreen();
    }
    return s != nullptr ? s->availableGeometry() : QRect(0, 0, 640, 480);
}

void TForm::RaiseAndActivate() {
    Raise(window_);
    window_->activateWindow();
}

// ---------------------------------------------------------------------------------------
// Properties

QString TForm::Caption() const {
    return TControl::Caption();
}

void TForm::SetCaption(const QString& v) {
    TControl::SetCaption(v);
}

void TForm::TextChanged() {
    // The title is needed twice: the desktop shows the window title, while the caption bar is
    // painted by the form and must be invalidated.
    window_->setWindowTitle(Caption());
    InvalidateFrame(QRegion(CaptionBarRect().ToQRect()));
}

void TForm::SetIcon(const QIcon& v) {
    icon_ = v;
    window_->setWindowIcon(v);
    InvalidateFrame(QRegion(CaptionBarRect().ToQRect()));
}

void TForm::SetBorderStyle(TBorderStyle v) {
    if (v == borderStyle_) {
        return;
    }
    borderStyle_ = v;
    // Tool windows need the matching Qt flag as well as a different frame.
    window_->setWindowFlag(Qt::Tool, IsToolWindow(v));
    FrameChanged();
}

void TForm::SetBorderIcons(TBorderIcons v) {
    if (v == borderIcons_) {
        return;
    }
    borderIcons_ = v;
    FrameChanged();
}

void TForm::SetFormStyle(TFormStyle v) {
    if (v == formStyle_) {
        return;
    }
    formStyle_ = v;
    ApplyStayOnTop(v == fsStayOnTop && !topMostSuspended_);
}

void TForm::ApplyStayOnTop(bool on) {
    if (QWindow* w = window_->windowHandle()) {
        // On the native window directly: changing the widget's flags would hide it.
        w->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
        // Without a native window there is nothing on the screen yet that a change of flags could
        // hide.
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void TForm::SuspendTopMost(bool suspend) {
    // Remembered even for a form that is not on top, so that SetFormStyle and Show respect the
    // suspension later.
    topMostSuspended_ = suspend;
    if (formStyle_ == fsStayOnTop) {
        ApplyStayOnTop(!suspend);
    }
}

void TForm::SetMenu(TMainMenu* v) {
    if (v == menu_) {
        return;
    }
    if (menu_ != nullptr) {
        menu_->form_ = nullptr;
    }
    // A menu belongs to one form at a time. The other form gives it up through its own SetMenu, so
    // it also lays out its client area and repaints without the menu bar.
    if (v != nullptr && v->form_ != nullptr && v->form_ != this) {
        v->form_->SetMenu(nullptr);
    }
    menu_ = v;
    if (menu_ != nullptr) {
        menu_->form_ = this;
    }
    MenuChanged();
}

void TForm::MenuChanged() {
    menuBar_->UpdateAccessKeys();
    // The menu bar may come or go, which moves the client area.
    LayoutClient();
    NotifySize(false);
    FrameChanged();
    NotifyMenuBarChanged(*window_);
}

void TForm::SetActiveControl(TControl* v) {
    activeControl_ = v;
    // In an inactive form the choice is only remembered; WMActivate or Show sets the focus later.
    if (v != nullptr && v->Widget() != nullptr && Active()) {
        v->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

void TForm::SetCursor(TCursor v) {
    TControl::SetCursor(v);
    // The form's cursor is for its client area; the frame shows its own.
    window_->unsetCursor();
    if (v == crDefault || Screen == nullptr) {
        client_->setCursor(Qt::ArrowCursor);
    } else {
        client_->setCursor(Screen->Cursors(v));
    }
}

bool TForm::Active() const {
    return window_->isActiveWindow();
}

// ---------------------------------------------------------------------------------------
// Window state

void TForm::SetWindowState(TWindowState v) {
    switch (v) {
    case wsMaximized:
        DoMaximize();
        break;
    case wsMinimized:
        DoMinimize();
        break;
    case wsNormal:
        // DoRestore goes back to the state held before minimising, which may be maximised. An
        // explicit request for wsNormal must end in normal, so that memory is overwritten first.
        if (windowState_ == wsMinimized) {
            stateBeforeMinimize_ = wsNormal;
        }
        DoRestore();
        break;
    }
}

void TForm::Iconify() {
    // The flag makes DesktopStateChanged ignore the state change that this call brings about,
    // which would otherwise come back as a user command.
    WithFlag(changingState_, [this] {
        if (WindowManagerRunning()) {
            window_->showMinimized();
        } else {
            // Nothing would take an iconified window off the screen: unmap it.
            window_->hide();
        }
    });
}

void TForm::Deiconify() {
    WithFlag(changingState_, [this] {
        // Maximised is just a geometry here and Qt is not told of it, so showNormal is right for
        // both a normal and a maximised form.
        window_->showNormal();
        RaiseAndActivate();
    });
}

void TForm::DoMaximize() {
    if (windowState_ == wsMaximized) {
        return;
    }
    const bool wasMinimized = windowState_ == wsMinimized;
    // A form minimised from the maximised state already holds its normal bounds. Its geometry now
    // is the work area, and storing that would lose the size to go back to.
    if (!wasMinimized || !normalBounds_) {
        normalBounds_ = window_->geometry();
    }
    // Set before the geometry, so that a size report caused by the resize already says
    // SIZE_MAXIMIZED.
    windowState_ = wsMaximized;
    window_->setGeometry(WorkArea());
    LayoutClient();
    window_->Surface();
    // Only a form that was on the screen as an icon is brought up; a hidden one just changes its
    // state.
    if (wasMinimized && Visible() && !hiddenByApp_) {
        Deiconify();
    }
    NotifySize(true);
    FrameChanged();
}

void TForm::DoMinimize() {
    if (windowState_ == wsMinimized) {
        return;
    }
    // Kept for DoRestore, so that a form minimised while maximised comes back maximised.
    stateBeforeMinimize_ = windowState_;
    windowState_ = wsMinimized;
    // For a hidden form only the state changes, and Show iconifies the window later.
    if (Visible() && !hiddenByApp_) {
        Iconify();
    }
    NotifySize(true);
}

void TForm::DoRestore() {
    if (windowState_ == wsMinimized) {
        // Undoes one step. A form maximised and then minimised becomes maximised at the first
        // restore and normal at the second.
        windowState_ = stateBeforeMinimize_;
        // Normal with stored bounds arises when SetWindowState(wsNormal) is called on a form
        // minimised from maximised: both steps are undone at once, so the old bounds are due now.
        if (windowState_ == wsNormal && normalBounds_) {
            ApplyGeometry(*normalBounds_);
            normalBounds_.reset();
        }
        if (Visible() && !hiddenByApp_) {
            Deiconify();
        }
        NotifySize(true);
        FrameChanged();
    } else if (windowState_ == wsMaximized) {
        windowState_ = wsNormal;
        // The bounds are copied before the reset, and the state is already normal when the
        // geometry is applied, so the size is reported as SIZE_RESTORED.
        const QRect r = normalBounds_.value_or(window_->geometry());
        normalBounds_.reset();
        ApplyGeometry(r);
        NotifySize(true);
        FrameChanged();
    }
}

// Turns what the desktop did to the window into the system command a user would have given, so
// that both run through the same message handling. Changes the form made itself are left out.
void TForm::DesktopStateChanged(bool minimized) {
    if (changingState_ || !handleAllocated_) {
        return;
    }
    if (minimized) {
        // A window iconified along with the whole program, or already minimised, must not be
        // minimised again.
        if (!hiddenByApp_ && windowState_ != wsMinimized) {
            // The desktop iconified the window: the user's minimise command.
            AppServices()->SendMessage(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        return;
    }
    if (AppServices()->AppMinimized()) {
        // The desktop brought back one window of a minimised program: the program is
        // restored through its application window, where the message hook sees it.
        hiddenByApp_ = false;
        AppServices()->PostMessage(AppServices()->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (windowState_ == wsMinimized) {
        AppServices()->SendMessage(Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

void TForm::ActivationChanged(bool active) {
    if (!handleAllocated_) {
        return;
    }
    // The frame message goes first, as on Windows, so the caption changes before the form's
    // activation handlers run.
    AppServices()->SendMessage(Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
    AppServices()->SendMessage(Handle(), WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void TForm::HideForApplication() {
    if (hiddenByApp_) {
        return;
    }
    // windowState_ is left alone, so the form still knows its own state. While the flag is set,
    // DoMaximize, DoMinimize and DoRestore change the state without showing or iconifying the
    // window.
    hiddenByApp_ = true;
    Iconify();
}

void TForm::ShowForApplication() {
    if (!hiddenByApp_) {
        return;
    }
    hiddenByApp_ = false;
    WithFlag(changingState_, [this] {
        window_->showNormal();
        // Raised but not activated, so that bringing back several forms does not pass the
        // activation from one to the next.
        Raise(window_);
    });
}

// ---------------------------------------------------------------------------------------
// Showing, closing, modal use

bool TForm::Visible() const {
    return TControl::Visible();
}

void TForm::SetVisible(bool v) {
    if (v) {
        Show();
    } else {
        Hide();
    }
}

void TForm::ApplyPosition() {
    if (positionApplied_) {
        return;
    }
    // Marked even if nothing is centred, so a form the user has moved stays there when it is shown
    // again.
    positionApplied_ = true;
    // On a 1024 by 768 screen a 320 by 240 form goes to ((1024 - 320) / 2, (768 - 240) / 2) =
    // (352, 264).
    if (position_ == poScreenCenter && windowState_ == wsNormal && Screen != nullptr) {
        SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(),
                  Height());
    }
}

void TForm::Show() {
    if (!created_) {
        Create();
    }
    // Read before the flag changes, so that OnShow runs only when the form goes from hidden to
    // visible; calling Show on a visible form just raises and activates it.
    const bool wasVisible = Visible();
    TControl::SetVisible(true);
    ApplyPosition();
    WithFlag(changingState_, [this] {
        if (windowState_ == wsMinimized) {
            window_->show();
            Iconify();
        } else {
            window_->show();
            RaiseAndActivate();
        }
    });
    // Applied again because showing creates the native window if there was none, and
    // ApplyStayOnTop then works on that window directly.
    if (formStyle_ == fsStayOnTop) {
        ApplyStayOnTop(!topMostSuspended_);
    }
    if (activeControl_ != nullptr && activeControl_->Widget() != nullptr) {
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (!wasVisible && OnShow) {
        RunGuarded(this, [this] { OnShow(this); });
    }
}

void TForm::Hide() {
    const bool wasVisible = Visible();
    TControl::SetVisible(false);
    // A form hidden while the program is minimised must not reappear with it: ShowForApplication
    // leaves forms without this flag alone.
    hiddenByApp_ = false;
    WithFlag(changingState_, [this] { window_->hide(); });
    if (wasVisible && OnHide) {
        RunGuarded(this, [this] { OnHide(this); });
    }
}

// Without a handler the form may close; a handler refuses by setting its second argument to false.
bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, canClose);
    }
    return canClose;
}

// Without a handler the action is caHide, so closing hides the form and does not free it.
TCloseAction TForm::DoClose() {
    TCloseAction action = caHide;
    if (OnClose) {
        OnClose(this, action);
    }
    return action;
}

// Asks CloseQuery first and OnClose second; either can stop the closing, the latter with caNone.
void TForm::Close() {
    if (modal_) {
        // The modal loop runs the close query and the close event.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) {
        return;
    }
    const TCloseAction action = DoClose();
    if (action == caNone) {
        return;
    }
    // For the main form every action other than caNone, caMinimize and caFree included, hides it
    // and ends the program.
    if (AppServices() != nullptr && AppServices()->MainForm() == this) {
        Hide();
        AppServices()->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Hide();
        // Freed once the current message is done with it; the window owns the timer, so
        // a form freed sooner by its owner cancels it.
        QTimer::singleShot(0, window_, [this] { delete this; });
        break;
    case caNone:
        break;
    }
}

void TForm::SetModalResult(TModalResult v) {
    modalResult_ = v;
    // quitModal_ is set only while an event loop is running. A result set earlier, in OnShow for
    // example, is found by ShowModal before it starts the loop. Setting mrNone does not end the
    // loop.
    if (v != mrNone && modal_ && quitModal_) {
        quitModal_();
    }
}

TModalResult TForm::ShowModal() {
    if (modal_ || Visible()) {
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    }
    if (!created_) {
        Create();
    }
    // Taken before Show activates this form, to know which window to place it above and to return
    // to.
    TForm* previous = ActiveForm();
    modal_ = true;
    modalResult_ = mrNone;
    window_->setWindowModality(Qt::ApplicationModal);
    if (previous != nullptr && previous != this) {
        // Asking for the id forces the native window into being, because the transient parent can
        // be set only on that.
        window_->winId();
        if (window_->windowHandle() != nullptr) {
            window_->windowHandle()->setTransientParent(previous->window_->windowHandle());
        }
    }
    // The destructor undoes the modal state on a normal return and when a handler throws. modal_
    // is cleared before Hide, so OnHide already sees a form that is no longer modal.
    struct ModalExit {
        TForm& form;
        ~ModalExit() {
            form.quitModal_ = nullptr;
            form.modal_ = false;
            form.Hide();
            form.window_->setWindowModality(Qt::NonModal);
        }
    } exit{*this};
    Show();
    // Each round runs an event loop until there is a result or the program ends. A refusal by
    // CloseQuery or OnClose sets the result back to mrNone and starts another round, so the form
    // stays open.
    for (;;) {
        if (modalResult_ == mrNone && !AppServices()->Terminated()) {
            QEventLoop loop;
            quitModal_ = [&loop] { loop.quit(); };
            AppServices()->RunLoop(loop);
            quitModal_ = nullptr;
        }
        // When the program is ending, neither the close query nor the close event is run, and the
        // caller gets mrCancel.
        if (AppServices()->Terminated()) {
            modalResult_ = mrCancel;
            break;
        }
        if (modalResult_ == mrNone) {
            continue;
        }
        if (!CloseQuery()) {
            modalResult_ = mrNone;
            continue;
        }
        // Only caNone makes a difference here. The other actions all end with the form hidden by
        // ModalExit, and caFree does not free it.
        if (DoClose() == caNone) {
            modalResult_ = mrNone;
            continue;
        }
        break;
    }
    const TModalResult result = modalResult_;
    // The earlier form is activated while this one is still on the screen, as ModalExit hides it
    // only on return.
    if (previous != nullptr && previous != this && previous->Visible()) {
        previous->window_->activateWindow();
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// The non-client area

void TForm::FrameChanged() {
    // The frame's thickness decides where the client area lies, so the client is placed anew
    // before the whole window is marked for painting.
    LayoutClient();
    InvalidateFrame(QRegion(0, 0, Width(), Height()));
}

void TForm::InvalidateFrame(const QRegion& region) {
    window_->InvalidateNonClient(region);
}

int TForm::OpenMenuItem() const noexcept {
    return menuBar_->OpenItem();
}

QMenu* TForm::OpenPopup() const noexcept {
    return menuBar_->OpenPopup();
}

void TForm::PressMenuItem(int index) {
    menuBar_->Press(index);
}

// ---------------------------------------------------------------------------------------
// Free functions

TForm* GetParentForm(TControl* control) {
    // The search begins with the control itself, so a form is its own parent form. A null control,
    // or one in no form, gives nullptr.
    for (TControl* c = control; c != nullptr; c = c->Parent()) {
        if (auto* f = dynamic_cast<TForm*>(c)) {
            return f;
        }
    }
    return nullptr;
}

TForm* ActiveForm() {
    QWidget* w = QApplication::activeWindow();
    if (w == nullptr) {
        return nullptr;
    }
    // The active window can be something other than a form, such as a dialog; the cast then gives
    // nullptr.
    return dynamic_cast<TForm*>(TControl::FromWidget(w->window()));
}

HWND GetActiveWindow() {
    TForm* f = ActiveForm();
    return f != nullptr ? f->Handle() : nullptr;
}

} // namespace vcl
