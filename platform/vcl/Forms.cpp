#include "platform/vcl/Forms.h"

#include "platform/vcl/AppWindow.h"
#include "platform/vcl/FormAccessible.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/SystemMetrics.h"
#include "platform/vcl/WindowManager.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWhatsThis>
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

bool IsSizeable(TBorderStyle s) {
    return s == bsSizeable || s == bsSizeToolWin;
}
bool IsToolWindow(TBorderStyle s) {
    return s == bsToolWindow || s == bsSizeToolWin;
}

// Runs f with a flag set, so state changes we cause ourselves are not taken for the
// desktop's.
template <class F> void WithFlag(bool& flag, F&& f) {
    const bool saved = flag;
    flag = true;
    f();
    flag = saved;
}

// Looks at a popup menu's events before the menu does.
class TMenuEventFilter : public QObject {
public:
    explicit TMenuEventFilter(std::function<bool(QEvent*)> f) : f_(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        return f_(event);
    }

private:
    std::function<bool(QEvent*)> f_;
};

// While a menu is open the hint follows the highlighted item, not the pointer.
class TMenuLoop {
public:
    TMenuLoop() { Application->BeginMenuLoop(); }
    ~TMenuLoop() { Application->EndMenuLoop(); }
    TMenuLoop(const TMenuLoop&) = delete;
    TMenuLoop& operator=(const TMenuLoop&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new TFormWindow(*this)) {
    window_ = static_cast<TFormWindow*>(Widget());
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    client_ = new QWidget(window_);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    client_->setCursor(Qt::ArrowCursor);
    // Forms start hidden; Show() puts them on the screen.
    TControl::SetVisible(false);
    TWinControl::SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11));
    SetParentFont(false);
    window_->setGeometry(0, 0, 320, 240);
    LayoutClient();

    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window_);
    closeKey->setContext(Qt::WindowShortcut);
    QObject::connect(closeKey, &QShortcut::activated, window_,
                     [this] { Application->PostMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window_);
    menuKey->setContext(Qt::WindowShortcut);
    QObject::connect(menuKey, &QShortcut::activated, window_, [this] {
        Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    });

    if (Application != nullptr) {
        Application->RegisterTarget(this);
        Application->AddForm(this);
    }
    window_->Attach();
}

TForm::~TForm() {
    if (quitModal_) {
        quitModal_();
    }
    if (menu_ != nullptr) {
        menu_->form_ = nullptr;
        menu_ = nullptr;
    }
    // Owned components (controls, menus) go while the form is still whole.
    DestroyComponents();
    window_->Detach();
    if (Application != nullptr) {
        Application->RemoveForm(this);
        Application->UnregisterTarget(this);
    }
}

void TForm::Create() {
    if (created_) {
        return;
    }
    created_ = true;
    BeginLoading();
    try {
        Design();
    } catch (...) {
        EndLoading();
        throw;
    }
    EndLoading();
    handleAllocated_ = true;
    NotifySize(false);
    if (OnCreate) {
        Application->Guard(this, [this] { OnCreate(this); });
    }
}

QWidget* TForm::ClientWidget() const {
    return client_;
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT TForm::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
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
    if (OnResize) {
        OnResize(this);
    }
    DefaultHandler(Message);
}

void TForm::WMSetCursor(TMessage& Message) {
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
    Close();
}

void TForm::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCPAINT: {
        const TRect wr = WindowRect();
        QRegion clip(0, 0, wr.Width(), wr.Height());
        if (Message.WParam != 0 && Message.WParam != 1) {
            clip = reinterpret_cast<const QRegion*>(Message.WParam)->translated(-wr.Left, -wr.Top);
        }
        DefaultNCPaint(clip, Active());
        Message.Result = 0;
        break;
    }
    case WM_NCACTIVATE: {
        const TRect wr = WindowRect();
        DefaultNCPaint(QRegion(0, 0, wr.Width(), wr.Height()), Message.WParam != 0);
        Message.Result = 1;
        break;
    }
    case WM_NCHITTEST:
        Message.Result = DefaultHitTest(GetXLParam(Message.LParam), GetYLParam(Message.LParam));
        break;
    case WM_SETCURSOR: {
        const int hit = static_cast<short>(LoWord(Message.LParam));
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            SetFrameCursor(LoadCursor(IDC_SIZEWE));
            break;
        case HTTOP:
        case HTBOTTOM:
            SetFrameCursor(LoadCursor(IDC_SIZENS));
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            SetFrameCursor(LoadCursor(IDC_SIZENWSE));
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            SetFrameCursor(LoadCursor(IDC_SIZENESW));
            break;
        default:
            SetFrameCursor(LoadCursor(IDC_ARROW));
            break;
        }
        Message.Result = 1;
        break;
    }
    case WM_SYSCOMMAND:
        DefaultSysCommand(static_cast<unsigned>(Message.WParam), Message.LParam);
        break;
    case WM_NCLBUTTONDOWN:
        DefaultNCButtonDown(static_cast<int>(Message.WParam), Message.LParam);
        break;
    case WM_NCLBUTTONDBLCLK:
        DefaultNCDoubleClick(static_cast<int>(Message.WParam), Message.LParam);
        break;
    case WM_NCRBUTTONUP: {
        const int hit = static_cast<int>(Message.WParam);
        if (hit == HTCAPTION || hit == HTSYSMENU) {
            ShowSystemMenu(QPoint(GetXLParam(Message.LParam), GetYLParam(Message.LParam)));
        }
        break;
    }
    default:
        break;
    }
}

void TForm::SetFrameCursor(const QCursor& cursor) {
    window_->setCursor(cursor);
}

// ---------------------------------------------------------------------------------------
// Geometry

int TForm::FrameWidth() const {
    switch (borderStyle_) {
    case bsSizeable:
    case bsSizeToolWin:
        return GetSystemMetrics(SM_CXFRAME);
    case bsSingle:
    case bsDialog:
    case bsToolWindow:
        return GetSystemMetrics(SM_CXDLGFRAME);
    case bsNone:
        break;
    }
    return 0;
}

int TForm::FrameHeight() const {
    switch (borderStyle_) {
    case bsSizeable:
    case bsSizeToolWin:
        return GetSystemMetrics(SM_CYFRAME);
    case bsSingle:
    case bsDialog:
    case bsToolWindow:
        return GetSystemMetrics(SM_CYDLGFRAME);
    case bsNone:
        break;
    }
    return 0;
}

int TForm::CaptionHeight() const {
    if (borderStyle_ == bsNone) {
        return 0;
    }
    return GetSystemMetrics(IsToolWindow(borderStyle_) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

TRect TForm::CaptionBarRect() const {
    if (borderStyle_ == bsNone) {
        return {};
    }
    const int fx = FrameWidth();
    const int fy = FrameHeight();
    return {fx, fy, std::max(fx, Width() - fx), fy + CaptionHeight()};
}

bool TForm::HasMenuBar() const {
    if (menu_ == nullptr || borderStyle_ == bsNone) {
        return false;
    }
    const TMenuItem& root = menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        if (root.Items(i)->Visible()) {
            return true;
        }
    }
    return false;
}

TRect TForm::MenuBarRect() const {
    if (!HasMenuBar()) {
        return {};
    }
    const TRect cap = CaptionBarRect();
    return {cap.Left, cap.Bottom, cap.Right, cap.Bottom + GetSystemMetrics(SM_CYMENU)};
}

TRect TForm::ClientRectInWindow() const {
    const int fx = FrameWidth();
    const int fy = FrameHeight();
    int top = fy + CaptionHeight();
    if (HasMenuBar()) {
        top += GetSystemMetrics(SM_CYMENU);
    }
    const int w = Width();
    const int h = Height();
    return {std::min(fx, w), std::min(top, h), std::max(std::min(fx, w), w - fx),
            std::max(std::min(top, h), h - fy)};
}

TForm::TCaptionButtons TForm::CaptionButtonRects() const {
    TCaptionButtons b;
    if (borderStyle_ == bsNone) {
        return b;
    }
    TRect cap = CaptionBarRect();
    cap.Bottom -= 1; // the line below the caption is not part of the bar
    if (borderIcons_.Contains(biSystemMenu) &&
        (borderStyle_ == bsSingle || borderStyle_ == bsSizeable)) {
        const int s = cap.Height() - 2;
        b.Icon = {cap.Left + 1, cap.Top + 1, cap.Left + 1 + s, cap.Top + 1 + s};
    }
    TRect inner = cap;
    inner.Inflate(-2, -2);
    const int h = inner.Height();
    TRect box{inner.Right - h - 2, inner.Top, inner.Right, inner.Bottom};
    if (IsToolWindow(borderStyle_)) {
        b.Close = box;
        return b;
    }
    if (borderIcons_.Contains(biSystemMenu)) {
        b.Close = box;
        box.Offset(-(h + 4), 0);
    }
    if (borderStyle_ == bsDialog) {
        if (borderIcons_.Contains(biHelp)) {
            b.Help = box;
        }
        return b;
    }
    b.Maximize = box;
    box.Offset(-(h + 2), 0);
    b.Minimize = box;
    return b;
}

std::vector<TRect> TForm::MenuItemRects() const {
    std::vector<TRect> rects;
    if (!HasMenuBar()) {
        return rects;
    }
    const TRect bar = MenuBarRect();
    TNonClientMetrics ncm;
    const QFont font = GetNonClientMetrics(ncm) ? ncm.MenuFont : QGuiApplication::font();
    const QFontMetrics fm(font);
    int x = bar.Left;
    const TMenuItem& root = menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        if (!item->Visible()) {
            rects.push_back({});
            continue;
        }
        const int w = fm.horizontalAdvance(StripHotkey(item->Caption())) + 12;
        rects.push_back({x, bar.Top, x + w, bar.Bottom - 1});
        x += w;
    }
    return rects;
}

TRect TForm::MenuItemRect(int index) const {
    const std::vector<TRect> rects = MenuItemRects();
    return index >= 0 && index < static_cast<int>(rects.size()) ? rects[static_cast<size_t>(index)]
                                                                : TRect{};
}

int TForm::DefaultHitTest(int screenX, int screenY) const {
    const int x = screenX - Left();
    const int y = screenY - Top();
    const int w = Width();
    const int h = Height();
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return HTNOWHERE;
    }
    if (borderStyle_ == bsNone || ClientRectInWindow().Contains(x, y)) {
        return HTCLIENT;
    }
    const int fx = FrameWidth();
    const int fy = FrameHeight();
    const bool inFrame = x < fx || x >= w - fx || y < fy || y >= h - fy;
    if (inFrame) {
        if (!IsSizeable(borderStyle_) || windowState_ == wsMaximized) {
            return HTBORDER;
        }
        // Corners reach along the edges as far as a caption is high.
        const int corner = CaptionHeight() + fy;
        const bool left = x < corner;
        const bool right = x >= w - corner;
        const bool top = y < corner;
        const bool bottom = y >= h - corner;
        if (x < fx) {
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        }
        if (x >= w - fx) {
            return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        }
        if (y < fy) {
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        }
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    if (CaptionBarRect().Contains(x, y)) {
        const TCaptionButtons b = CaptionButtonRects();
        if (b.Close.Contains(x, y)) {
            return HTCLOSE;
        }
        if (b.Maximize.Contains(x, y)) {
            return HTMAXBUTTON;
        }
        if (b.Minimize.Contains(x, y)) {
            return HTMINBUTTON;
        }
        if (b.Help.Contains(x, y)) {
            return HTHELP;
        }
        if (b.Icon.Contains(x, y)) {
            return HTSYSMENU;
        }
        return HTCAPTION;
    }
    if (MenuBarRect().Contains(x, y)) {
        return HTMENU;
    }
    return HTNOWHERE;
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const QRect r(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
    if (windowState_ == wsMaximized) {
        normalBounds_ = r;
        return;
    }
    ApplyGeometry(r);
}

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
    SetWidth(Width() - ClientWidth() + std::max(0, v));
}
void TForm::SetClientHeight(int v) {
    SetHeight(Height() - ClientHeight() + std::max(0, v));
}

TRect TForm::WindowRect() const {
    return {Left(), Top(), Left() + Width(), Top() + Height()};
}

QRect TForm::NormalBounds() const {
    return normalBounds_.value_or(window_->geometry());
}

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
    lastSize_ = size;
    lastSizeType_ = type;
    Application->SendMessage(Handle(), WM_SIZE, static_cast<WPARAM>(type),
                             MakeLParam(static_cast<unsigned short>(size.width()),
                                        static_cast<unsigned short>(size.height())));
}

QRect TForm::WorkArea() const {
    QScreen* s = QGuiApplication::screenAt(window_->geometry().center());
    if (s == nullptr) {
        s = QGuiApplication::primaryScreen();
    }
    return s != nullptr ? s->availableGeometry() : QRect(0, 0, 640, 480);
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
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
}

void TForm::SuspendTopMost(bool suspend) {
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
    for (QShortcut* s : menuShortcuts_) {
        delete s;
    }
    menuShortcuts_.clear();
    if (menu_ != nullptr) {
        const TMenuItem& root = menu_->Items();
        for (int i = 0; i < root.Count(); ++i) {
            const QChar key = root.Items(i)->AccessKey();
            if (key.isNull() || !root.Items(i)->Visible()) {
                continue;
            }
            auto* s = new QShortcut(QKeySequence(QStringLiteral("Alt+") + key.toUpper()), window_);
            s->setContext(Qt::WindowShortcut);
            const auto open = [this, key] {
                Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_KEYMENU,
                                         static_cast<LPARAM>(key.unicode()));
            };
            // A control with the same access key loses to the menu.
            QObject::connect(s, &QShortcut::activated, window_, open);
            QObject::connect(s, &QShortcut::activatedAmbiguously, window_, open);
            menuShortcuts_.push_back(s);
        }
    }
    // The menu bar may come or go, which moves the client area.
    LayoutClient();
    NotifySize(false);
    FrameChanged();
    NotifyMenuBarChanged(*window_);
}

void TForm::SetActiveControl(TControl* v) {
    activeControl_ = v;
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
        if (windowState_ == wsMinimized) {
            stateBeforeMinimize_ = wsNormal;
        }
        DoRestore();
        break;
    }
}

void TForm::Iconify() {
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
        window_->showNormal();
        Raise(window_);
        window_->activateWindow();
    });
}

void TForm::DoMaximize() {
    if (windowState_ == wsMaximized) {
        return;
    }
    const bool wasMinimized = windowState_ == wsMinimized;
    if (!wasMinimized || !normalBounds_) {
        normalBounds_ = window_->geometry();
    }
    windowState_ = wsMaximized;
    window_->setGeometry(WorkArea());
    LayoutClient();
    window_->Surface();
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
    stateBeforeMinimize_ = windowState_;
    windowState_ = wsMinimized;
    if (Visible() && !hiddenByApp_) {
        Iconify();
    }
    NotifySize(true);
}

void TForm::DoRestore() {
    if (windowState_ == wsMinimized) {
        windowState_ = stateBeforeMinimize_;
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
        const QRect r = normalBounds_.value_or(window_->geometry());
        normalBounds_.reset();
        ApplyGeometry(r);
        NotifySize(true);
        FrameChanged();
    }
}

void TForm::DesktopStateChanged(bool minimized) {
    if (changingState_ || !handleAllocated_) {
        return;
    }
    if (minimized) {
        if (!hiddenByApp_ && windowState_ != wsMinimized) {
            // The desktop iconified the window: the user's minimise command.
            Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        return;
    }
    if (Application->AppWindow().Minimized()) {
        // The desktop brought back one window of a minimised program: the program is
        // restored through its application window, where the message hook sees it.
        hiddenByApp_ = false;
        Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (windowState_ == wsMinimized) {
        Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

void TForm::ActivationChanged(bool active) {
    if (!handleAllocated_) {
        return;
    }
    Application->SendMessage(Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
    Application->SendMessage(Handle(), WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void TForm::HideForApplication() {
    if (hiddenByApp_) {
        return;
    }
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
    positionApplied_ = true;
    if (position_ == poScreenCenter && windowState_ == wsNormal && Screen != nullptr) {
        SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(),
                  Height());
    }
}

void TForm::Show() {
    if (!created_) {
        Create();
    }
    const bool wasVisible = Visible();
    TControl::SetVisible(true);
    ApplyPosition();
    WithFlag(changingState_, [this] {
        if (windowState_ == wsMinimized) {
            window_->show();
            Iconify();
        } else {
            window_->show();
            Raise(window_);
            window_->activateWindow();
        }
    });
    if (formStyle_ == fsStayOnTop) {
        ApplyStayOnTop(!topMostSuspended_);
    }
    if (activeControl_ != nullptr && activeControl_->Widget() != nullptr) {
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (!wasVisible && OnShow) {
        Application->Guard(this, [this] { OnShow(this); });
    }
}

void TForm::Hide() {
    const bool wasVisible = Visible();
    TControl::SetVisible(false);
    hiddenByApp_ = false;
    WithFlag(changingState_, [this] { window_->hide(); });
    if (wasVisible && OnHide) {
        Application->Guard(this, [this] { OnHide(this); });
    }
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, canClose);
    }
    return canClose;
}

TCloseAction TForm::DoClose() {
    TCloseAction action = caHide;
    if (OnClose) {
        OnClose(this, action);
    }
    return action;
}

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
    if (Application != nullptr && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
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
    TForm* previous = ActiveForm();
    modal_ = true;
    modalResult_ = mrNone;
    window_->setWindowModality(Qt::ApplicationModal);
    if (previous != nullptr && previous != this) {
        window_->winId();
        if (window_->windowHandle() != nullptr) {
            window_->windowHandle()->setTransientParent(previous->window_->windowHandle());
        }
    }
    struct TModalExit {
        TForm& form;
        ~TModalExit() {
            form.quitModal_ = nullptr;
            form.modal_ = false;
            form.Hide();
            form.window_->setWindowModality(Qt::NonModal);
        }
    } exit{*this};
    Show();
    for (;;) {
        if (modalResult_ == mrNone && !Application->Terminated()) {
            QEventLoop loop;
            quitModal_ = [&loop] { loop.quit(); };
            Application->RunLoop(loop);
            quitModal_ = nullptr;
        }
        if (Application->Terminated()) {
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
        if (DoClose() == caNone) {
            modalResult_ = mrNone;
            continue;
        }
        break;
    }
    const TModalResult result = modalResult_;
    if (previous != nullptr && previous != this && previous->Visible()) {
        previous->window_->activateWindow();
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// The default non-client processing

void TForm::FrameChanged() {
    LayoutClient();
    InvalidateFrame(QRegion(0, 0, Width(), Height()));
}

void TForm::InvalidateFrame(const QRegion& region) {
    window_->InvalidateNonClient(region);
}

TForm::TWindowDC::TWindowDC(TForm& form) : form_(form), canvas_(form.window_->Surface()) {}

TForm::TWindowDC::~TWindowDC() {
    form_.window_->SurfaceChanged();
}

unsigned TForm::CaptionButtonState(int hit) const {
    switch (hit) {
    case HTCLOSE:
        return DFCS_CAPTIONCLOSE;
    case HTMAXBUTTON:
        return (windowState_ == wsMaximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
               (borderIcons_.Contains(biMaximize) ? 0u : DFCS_INACTIVE);
    case HTMINBUTTON:
        return DFCS_CAPTIONMIN | (borderIcons_.Contains(biMinimize) ? 0u : DFCS_INACTIVE);
    case HTHELP:
        return DFCS_CAPTIONHELP;
    default:
        return 0;
    }
}

TRect TForm::CaptionButtonRect(int hit) const {
    const TCaptionButtons b = CaptionButtonRects();
    switch (hit) {
    case HTCLOSE:
        return b.Close;
    case HTMAXBUTTON:
        return b.Maximize;
    case HTMINBUTTON:
        return b.Minimize;
    case HTHELP:
        return b.Help;
    case HTSYSMENU:
        return b.Icon;
    default:
        return {};
    }
}

void TForm::DefaultNCPaint(const QRegion& clip, bool active) {
    if (borderStyle_ == bsNone) {
        return;
    }
    TWindowDC dc(*this);
    TCanvas& c = dc.Canvas();
    c.SelectClipRgn(&clip);
    const int w = Width();
    const int h = Height();
    const int fx = FrameWidth();
    const int fy = FrameHeight();

    // The frame: a raised edge, then the border colour.
    c.DrawEdge({0, 0, w, h}, EDGE_RAISED);
    const TColor border = IsSizeable(borderStyle_)
                              ? GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                              : GetSysColor(COLOR_BTNFACE);
    c.FillRect({2, 2, w - 2, fy}, border);
    c.FillRect({2, h - fy, w - 2, h - 2}, border);
    c.FillRect({2, fy, fx, h - fy}, border);
    c.FillRect({w - fx, fy, w - 2, h - fy}, border);

    // The caption bar, flat, and the line below it.
    TRect bar = CaptionBarRect();
    c.FillRect({bar.Left, bar.Bottom - 1, bar.Right, bar.Bottom}, GetSysColor(COLOR_BTNFACE));
    bar.Bottom -= 1;
    c.FillRect(bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    const TCaptionButtons buttons = CaptionButtonRects();
    int textLeft = bar.Left + 2;
    if (!buttons.Icon.IsEmpty()) {
        const QIcon icon = !icon_.isNull() ? icon_
                           : Application != nullptr && !Application->Icon().isNull()
                               ? Application->Icon()
                               : StockApplicationIcon();
        c.DrawIconEx(buttons.Icon.Left, buttons.Icon.Top, icon, buttons.Icon.Width(),
                     buttons.Icon.Height());
        textLeft = buttons.Icon.Right + 3;
    }
    int textRight = bar.Right - 2;
    for (const TRect& r : {buttons.Close, buttons.Maximize, buttons.Minimize, buttons.Help}) {
        if (!r.IsEmpty()) {
            textRight = std::min(textRight, r.Left - 2);
        }
    }
    TNonClientMetrics ncm;
    if (GetNonClientMetrics(ncm)) {
        c.SelectFont(IsToolWindow(borderStyle_) ? ncm.SmCaptionFont : ncm.CaptionFont);
    }
    c.SetBkMode(bkTransparent);
    c.SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    c.DrawText(Caption(), {textLeft, bar.Top, textRight, bar.Bottom},
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTHELP}) {
        const TRect r = CaptionButtonRect(hit);
        if (!r.IsEmpty()) {
            unsigned state = CaptionButtonState(hit);
            if (window_->PressedButton() == hit && window_->PressedButtonDown()) {
                state |= DFCS_PUSHED;
            }
            c.DrawFrameControl(r, DFC_CAPTION, state);
        }
    }

    if (HasMenuBar()) {
        PaintMenuBar(c);
    }
}

void TForm::PaintMenuBar(TCanvas& c) {
    const TRect bar = MenuBarRect();
    c.FillRect(bar, GetSysColor(COLOR_MENU));
    TNonClientMetrics ncm;
    if (GetNonClientMetrics(ncm)) {
        c.SelectFont(ncm.MenuFont);
    } else {
        c.SelectFont(std::nullopt);
    }
    c.SetBkMode(bkTransparent);
    const std::vector<TRect> rects = MenuItemRects();
    const TMenuItem& root = menu_->Items();
    for (int i = 0; i < root.Count() && i < static_cast<int>(rects.size()); ++i) {
        const TMenuItem* item = root.Items(i);
        const TRect r = rects[static_cast<size_t>(i)];
        if (!item->Visible() || r.IsEmpty()) {
            continue;
        }
        TColor text = GetSysColor(COLOR_MENUTEXT);
        if (i == hotMenuItem_) {
            c.FillRect(r, GetSysColor(COLOR_HIGHLIGHT));
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        if (!item->Enabled()) {
            TRect shadow = r;
            shadow.Offset(1, 1);
            c.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
            c.DrawText(item->Caption(), shadow, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            text = GetSysColor(COLOR_GRAYTEXT);
        }
        c.SetTextColor(text);
        c.DrawText(item->Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

void TForm::DefaultNCButtonDown(int hit, LPARAM lParam) {
    const QPoint pos(GetXLParam(lParam), GetYLParam(lParam));
    if (!Active()) {
        Raise(window_);
        window_->activateWindow();
    }
    switch (hit) {
    case HTCAPTION:
        window_->ArmCaptionDrag(pos);
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: {
        static constexpr unsigned kEdge[] = {WMSZ_LEFT,       WMSZ_RIGHT,      WMSZ_TOP,
                                             WMSZ_TOPLEFT,    WMSZ_TOPRIGHT,   WMSZ_BOTTOM,
                                             WMSZ_BOTTOMLEFT, WMSZ_BOTTOMRIGHT};
        Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_SIZE | kEdge[hit - HTLEFT], lParam);
        break;
    }
    case HTCLOSE:
    case HTMAXBUTTON:
    case HTMINBUTTON:
    case HTHELP:
        if ((CaptionButtonState(hit) & DFCS_INACTIVE) == 0) {
            window_->TrackButton(hit);
        }
        break;
    case HTSYSMENU: {
        const TRect icon = CaptionButtonRect(HTSYSMENU);
        sysMenuClick_.start();
        ShowSystemMenu(QPoint(Left() + icon.Left, Top() + CaptionBarRect().Bottom));
        break;
    }
    case HTMENU:
        OpenMenuAt(pos);
        break;
    default:
        break;
    }
}

void TForm::DefaultNCDoubleClick(int hit, LPARAM lParam) {
    switch (hit) {
    case HTCAPTION:
        if (borderIcons_.Contains(biMaximize) && borderIcons_.Contains(biSystemMenu) &&
            (borderStyle_ == bsSizeable || borderStyle_ == bsSingle)) {
            Application->SendMessage(Handle(), WM_SYSCOMMAND,
                                     windowState_ == wsMaximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        break;
    case HTSYSMENU:
        Application->SendMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        // A second click on a button is one more press.
        DefaultNCButtonDown(hit, lParam);
        break;
    }
}

void TForm::DefaultSysCommand(unsigned command, LPARAM lParam) {
    const QPoint pos(GetXLParam(lParam), GetYLParam(lParam));
    switch (command & 0xFFF0) {
    case SC_MOVE:
        if ((command & 0x000F) != 0) {
            window_->BeginMouseMove(pos);
        } else {
            window_->BeginKeyboardMove();
        }
        break;
    case SC_SIZE:
        if ((command & 0x000F) != 0) {
            window_->BeginMouseSize(command & 0x000F, pos);
        } else {
            window_->BeginKeyboardSize();
        }
        break;
    case SC_MINIMIZE:
        DoMinimize();
        break;
    case SC_MAXIMIZE:
        DoMaximize();
        break;
    case SC_RESTORE:
        DoRestore();
        break;
    case SC_CLOSE:
        Application->SendMessage(Handle(), WM_CLOSE, 0, 0);
        break;
    case SC_CONTEXTHELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    case SC_KEYMENU:
        if (lParam == ' ') {
            const TRect icon = CaptionButtonRect(HTSYSMENU);
            ShowSystemMenu(QPoint(Left() + (icon.IsEmpty() ? CaptionBarRect().Left : icon.Left),
                                  Top() + CaptionBarRect().Bottom));
        } else {
            OpenMenuByKey(QChar(static_cast<char16_t>(lParam)).toLower());
        }
        break;
    case SC_MOUSEMENU:
        ShowSystemMenu(pos);
        break;
    default:
        break;
    }
}

void TForm::ShowSystemMenu(const QPoint& globalPos) {
    QMenu menu(window_);
    menu.setObjectName(QStringLiteral("systemMenu"));
    const bool sizeable = IsSizeable(borderStyle_);
    const bool dialog = borderStyle_ == bsDialog || IsToolWindow(borderStyle_);
    auto add = [&](const QString& text, unsigned command, bool enabled) {
        QAction* a = menu.addAction(text);
        a->setData(command);
        a->setEnabled(enabled);
        return a;
    };
    if (!dialog) {
        add(QStringLiteral("&Restore"), SC_RESTORE, windowState_ != wsNormal);
    }
    add(QStringLiteral("&Move"), SC_MOVE, windowState_ == wsNormal);
    if (sizeable || !dialog) {
        add(QStringLiteral("&Size"), SC_SIZE, sizeable && windowState_ == wsNormal);
    }
    if (!dialog) {
        add(QStringLiteral("Mi&nimise"), SC_MINIMIZE,
            borderIcons_.Contains(biMinimize) && windowState_ != wsMinimized);
        add(QStringLiteral("Ma&ximise"), SC_MAXIMIZE,
            borderIcons_.Contains(biMaximize) && windowState_ != wsMaximized);
    }
    menu.addSeparator();
    add(QStringLiteral("&Close\tAlt+F4"), SC_CLOSE, true);

    // A second click on the icon while its menu is open closes the window.
    bool closeByDoubleClick = false;
    const TRect icon = CaptionButtonRect(HTSYSMENU);
    TMenuEventFilter filter([&](QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(e);
            const QPoint p = me->globalPosition().toPoint() - QPoint(Left(), Top());
            if (!icon.IsEmpty() && icon.Contains(p.x(), p.y()) && sysMenuClick_.isValid() &&
                sysMenuClick_.elapsed() <= QApplication::doubleClickInterval()) {
                closeByDoubleClick = true;
                menu.close();
                return true;
            }
        }
        return false;
    });
    menu.installEventFilter(&filter);
    QAction* chosen = nullptr;
    {
        TMenuLoop loop;
        chosen = menu.exec(globalPos);
    }
    sysMenuClick_.invalidate();
    if (closeByDoubleClick) {
        Application->PostMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (chosen != nullptr) {
        Application->PostMessage(Handle(), WM_SYSCOMMAND, chosen->data().toUInt(), 0);
    }
}

void TForm::OpenMenuAt(const QPoint& globalPos) {
    const QPoint p = globalPos - QPoint(Left(), Top());
    const std::vector<TRect> rects = MenuItemRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Contains(p.x(), p.y())) {
            OpenMenu(static_cast<int>(i));
            return;
        }
    }
}

void TForm::OpenMenuByKey(QChar key) {
    if (menu_ == nullptr) {
        return;
    }
    const TMenuItem& root = menu_->Items();
    for (int i = 0; i < root.Count(); ++i) {
        const TMenuItem* item = root.Items(i);
        if (item->Visible() && (key.isNull() || item->AccessKey() == key)) {
            OpenMenu(i);
            return;
        }
    }
}

void TForm::PressMenuItem(int index) {
    if (index < 0) {
        return;
    }
    QTimer::singleShot(0, window_, [this, index] {
        if (window_->Form() == nullptr) {
            return;
        }
        if (openPopup_ != nullptr) {
            // As a click on the bar while a popup is open: the open item closes, another opens.
            if (index != hotMenuItem_) {
                switchMenuTo_ = index;
            }
            openPopup_->close();
            return;
        }
        if (!Active()) {
            Raise(window_);
            window_->activateWindow();
        }
        OpenMenu(index);
    });
}

void TForm::OpenMenu(int index) {
    if (menu_ == nullptr || menuOpen_) {
        return;
    }
    menuOpen_ = true;
    TMainMenu* menu = menu_;
    int next = index;
    while (next >= 0 && menu_ == menu) {
        const int current = next;
        next = -1;
        const TMenuItem& root = menu->Items();
        if (current >= root.Count()) {
            break;
        }
        TMenuItem* item = root.Items(current);
        if (!item->Visible() || !item->Enabled()) {
            break;
        }
        if (item->Count() == 0) {
            // A command right on the menu bar.
            item->Click();
            break;
        }
        const std::vector<TRect> rects = MenuItemRects();
        const TRect r = rects.at(static_cast<size_t>(current));
        QMenu popup(window_);
        popup.setObjectName(QStringLiteral("menuPopup"));
        TMainMenu::FillPopup(popup, *item);
        hotMenuItem_ = current;
        InvalidateFrame(QRegion(MenuBarRect().ToQRect()));

        auto itemAt = [&](const QPoint& global) {
            const QPoint p = global - QPoint(Left(), Top());
            const std::vector<TRect> all = MenuItemRects();
            for (size_t i = 0; i < all.size(); ++i) {
                if (all[i].Contains(p.x(), p.y())) {
                    return static_cast<int>(i);
                }
            }
            return -1;
        };
        auto neighbour = [&](int step) {
            const int n = root.Count();
            for (int k = 1; k <= n; ++k) {
                const int i = ((current + step * k) % n + n) % n;
                if (root.Items(i)->Visible() && root.Items(i)->Enabled()) {
                    return i;
                }
            }
            return current;
        };
        TMenuEventFilter filter([&](QEvent* e) {
            switch (e->type()) {
            case QEvent::KeyPress: {
                const auto* ke = static_cast<QKeyEvent*>(e);
                if (ke->key() == Qt::Key_Left) {
                    next = neighbour(-1);
                    popup.close();
                    return true;
                }
                if (ke->key() == Qt::Key_Right &&
                    (popup.activeAction() == nullptr || popup.activeAction()->menu() == nullptr)) {
                    next = neighbour(1);
                    popup.close();
                    return true;
                }
                return false;
            }
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress: {
                const auto* me = static_cast<QMouseEvent*>(e);
                const QPoint g = me->globalPosition().toPoint();
                if (popup.rect().contains(popup.mapFromGlobal(g))) {
                    return false;
                }
                const int over = itemAt(g);
                if (over == current && e->type() == QEvent::MouseButtonPress) {
                    // A click on the open item closes its menu.
                    popup.close();
                    return true;
                }
                if (over >= 0 && over != current) {
                    next = over;
                    popup.close();
                    return true;
                }
                return false;
            }
            default:
                return false;
            }
        });
        popup.installEventFilter(&filter);
        Application->SetHint(GetLongHint(item->Hint()));
        QAction* chosen = nullptr;
        // Assistive technology chooses by triggering the action, which does not end the
        // popup's loop by itself.
        QObject::connect(&popup, &QMenu::triggered, &popup, [&](QAction* action) {
            chosen = action;
            popup.close();
        });
        openPopup_ = &popup;
        switchMenuTo_ = -1;
        NotifyMenuBarItemChanged(*window_, current);
        {
            TMenuLoop loop;
            QAction* ended = popup.exec(QPoint(Left() + r.Left, Top() + r.Bottom + 1));
            if (chosen == nullptr) {
                chosen = ended;
            }
        }
        openPopup_ = nullptr;
        hotMenuItem_ = -1;
        if (switchMenuTo_ >= 0) {
            next = switchMenuTo_;
            switchMenuTo_ = -1;
        }
        InvalidateFrame(QRegion(MenuBarRect().ToQRect()));
        NotifyMenuBarItemChanged(*window_, current);
        if (chosen != nullptr) {
            auto* picked = reinterpret_cast<TMenuItem*>(chosen->data().value<quintptr>());
            if (menu_ == menu && menu->Contains(picked)) {
                menuOpen_ = false;
                picked->Click();
                return;
            }
        }
    }
    menuOpen_ = false;
}

// ---------------------------------------------------------------------------------------
// Free functions

TForm* GetParentForm(TControl* control) {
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
    return dynamic_cast<TForm*>(TControl::FromWidget(w->window()));
}

HWND GetActiveWindow() {
    TForm* f = ActiveForm();
    return f != nullptr ? f->Handle() : nullptr;
}

} // namespace vcl
