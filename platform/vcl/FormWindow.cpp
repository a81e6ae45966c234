/*
 * Turns the Qt events of a frameless window into Windows-style messages for its form, and shows
 * the off-screen image on which the frame is painted. Mouse events go out as a hit test followed
 * by a non-client message; while handling these, other code can call TrackButton, ArmCaptionDrag
 * or a Begin method, which set the state that later mouse and key events act on. Damage to the
 * frame gathers in pendingNc_ until paintEvent sends WM_NCPAINT and then copies the image to the
 * screen. The window is made while its form is still being constructed, so attached_ holds
 * messages back until the form is whole.
 */
#include "platform/vcl/FormWindow.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/SystemMetrics.h"

#include <QCloseEvent>
#include <QCursor>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// One notification for a theme change, however many windows hear of it.
void ThemeChangedOnce() {
    // The flag is shared by all windows. The first ThemeChange queues a zero timer and the others
    // return early until the event loop runs it, so five open windows cause one
    // SystemColorsChanged call.
    static bool pending = false;
    if (pending) {
        return;
    }
    pending = true;
    QTimer::singleShot(0, [] {
        // Cleared before the call, so that a theme change arriving during the update queues a new
        // notification instead of being dropped.
        pending = false;
        SystemColorsChanged();
    });
}

// A code that names no edge gives an empty set, which BeginMouseSize takes as a reason not to
// start sizing.
Qt::Edges EdgesOf(unsigned wmsz) {
    switch (wmsz) {
    case WMSZ_LEFT:
        return Qt::LeftEdge;
    case WMSZ_RIGHT:
        return Qt::RightEdge;
    case WMSZ_TOP:
        return Qt::TopEdge;
    case WMSZ_TOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case WMSZ_TOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case WMSZ_BOTTOM:
        return Qt::BottomEdge;
    case WMSZ_BOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case WMSZ_BOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// The maximise button has two meanings: a maximised form gets SC_RESTORE, any other state
// SC_MAXIMIZE. A hit that is no caption button gives 0.
unsigned CommandOf(int hit, TWindowState state) {
    switch (hit) {
    case HTCLOSE:
        return SC_CLOSE;
    case HTMAXBUTTON:
        return state == wsMaximized ? SC_RESTORE : SC_MAXIMIZE;
    case HTMINBUTTON:
        return SC_MINIMIZE;
    case HTHELP:
        return SC_CONTEXTHELP;
    default:
        return 0;
    }
}

} // namespace

TFormWindow::TFormWindow(IFormHost& form) : form_(form) {
    // paintEvent covers every exposed pixel from the surface, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and the hover branch of
    // mouseMoveEvent could not update the cursor.
    setMouseTracking(true);
}

// Sizes the image before handing it out. TForm also calls this just for that effect, right after
// changing the window's geometry.
QImage& TFormWindow::Surface() {
    EnsureSurface();
    return surface_;
}

void TFormWindow::EnsureSurface() {
    const qreal dpr = devicePixelRatioF();
    const QSize want(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
                     std::max(1, static_cast<int>(std::ceil(height() * dpr))));
    if (surface_.size() == want && surface_.devicePixelRatio() == dpr) {
        return;
    }
    // The old picture is not carried over. The new image starts in the button face colour and the
    // whole window becomes pending, so the next paint has the frame drawn again.
    surface_ = QImage(want, QImage::Format_RGB32);
    surface_.setDevicePixelRatio(dpr);
    surface_.fill(GetSysQColor(COLOR_BTNFACE));
    pendingNc_ = QRegion(rect());
}

void TFormWindow::SurfaceChanged() {
    // A caption button held down stays pushed whatever was painted over it.
    if (pressedHit_ != 0 && pressedInside_ && !redrawingPressed_) {
        // UpdatePressedFace paints through a TWindowSurfaceDC, whose destructor calls this method
        // again; the flag stops that from recursing.
        redrawingPressed_ = true;
        UpdatePressedFace();
        redrawingPressed_ = false;
    }
    // During WM_NCPAINT, paintEvent is about to copy the surface anyway, and an update here would
    // only schedule one more paint.
    if (!inPaint_) {
        update();
    }
}

// Only records the damage. Several calls before the next paint add up to one WM_NCPAINT.
void TFormWindow::InvalidateNonClient(const QRegion& region) {
    pendingNc_ += region.intersected(rect());
    update(region);
}

void TFormWindow::SendNcPaint() {
    // Taken and cleared before sending, so that anything invalidated while the message is handled
    // stays pending for a later paint.
    const QRegion region = pendingNc_;
    pendingNc_ = QRegion();
    inPaint_ = true;
    // Nothing left over means the whole window is damaged, which Windows expresses as a wParam of
    // 1 instead of a region.
    if (QRegion(rect()).subtracted(region).isEmpty()) {
        AppServices()->SendMessage(form_.Handle(), WM_NCPAINT, 1, 0);
    } else {
        // The update region travels in screen coordinates.
        QRegion screen = region.translated(geometry().topLeft());
        // The message carries the address of a local, so a handler must not keep it after
        // returning. With the window at (100, 50), a region starting at (0, 0) arrives starting at
        // (100, 50).
        AppServices()->SendMessage(form_.Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(&screen),
                                   0);
    }
    inPaint_ = false;
}

bool TFormWindow::event(QEvent* e) {
    if (attached_ && e->type() == QEvent::ThemeChange) {
        ThemeChangedOnce();
    }
    // The native window does not exist at construction and can be replaced later, so the handle is
    // compared on each event. The filter is installed once for each new handle.
    if (windowHandle() != nullptr && windowHandle() != exposeWatched_) {
        exposeWatched_ = windowHandle();
        exposeWatched_->installEventFilter(this);
    }
    return QWidget::event(e);
}

// Only the frame part of the exposed region is invalidated, since the client widget covers the
// rest and paints itself. The event is passed on, so Qt still handles the expose.
bool TFormWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == exposeWatched_ && e->type() == QEvent::Expose && attached_ &&
        form_.HandleAllocated()) {
        // What the desktop uncovers of the frame is painted anew (WM_NCPAINT), as on the
        // classic desktop: the surface may hold a caption drawn for another state, and Qt
        // would only show the surface again.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent*>(e)->region();
        QT_WARNING_POP
        const QRegion frame = QRegion(rect()).subtracted(form_.ClientRectInWindow().ToQRect());
        InvalidateNonClient(exposed.intersected(frame));
    }
    return QWidget::eventFilter(watched, e);
}

// The order matters: sizing the surface may mark the whole frame pending, the form then paints
// what is pending, and only then is the image copied.
void TFormWindow::paintEvent(QPaintEvent* e) {
    EnsureSurface();
    if (attached_ && form_.HandleAllocated() && !pendingNc_.isEmpty()) {
        SendNcPaint();
    }
    QPainter p(this);
    p.setClipRegion(e->region());
    p.drawImage(QPoint(0, 0), surface_);
}

void TFormWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!attached_) {
        return;
    }
    // The client widget and the surface are brought up to date before the form hears of the size,
    // so a resize handler finds the new layout. When TForm::ApplyGeometry caused the resize,
    // NotifySize drops whichever report comes second.
    form_.LayoutClient();
    EnsureSurface();
    form_.NotifySize(false);
}

void TFormWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (!attached_) {
        return;
    }
    if (e->type() == QEvent::ActivationChange) {
        form_.ActivationChanged(isActiveWindow());
    } else if (e->type() == QEvent::WindowStateChange) {
        const auto* se = static_cast<QWindowStateChangeEvent*>(e);
        const bool was = (se->oldState() & Qt::WindowMinimized) != 0;
        const bool now = (windowState() & Qt::WindowMinimized) != 0;
        // Only a flip of the minimised bit is reported; other changes of the window state pass
        // without notice.
        if (was != now) {
            form_.DesktopStateChanged(now);
        }
    }
}

void TFormWindow::closeEvent(QCloseEvent* e) {
    // The desktop asks the window to close: the close command, after this event is done,
    // so the form may even free itself.
    e->ignore();
    if (attached_) {
        AppServices()->PostMessage(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void TFormWindow::ArmCaptionDrag(const QPoint& globalPos) {
    dragArmed_ = true;
    dragArmPos_ = globalPos;
}

// Shows the button pushed at once. mouseMoveEvent then flips the face as the pointer leaves and
// returns, and mouseReleaseEvent turns a release inside into a command.
void TFormWindow::TrackButton(int hit) {
    pressedHit_ = hit;
    pressedInside_ = true;
    UpdatePressedFace();
}

QRect TFormWindow::PressedButtonRect() const {
    return form_.CaptionButtonRect(pressedHit_).ToQRect();
}

// Draws straight on the surface without a WM_NCPAINT, and the canvas object schedules the update
// when it goes. A button the form does not show has an empty rectangle and is skipped.
void TFormWindow::UpdatePressedFace() {
    const TRect r = form_.CaptionButtonRect(pressedHit_);
    if (r.IsEmpty()) {
        return;
    }
    TWindowSurfaceDC dc(*this);
    dc.Canvas().DrawFrameControl(r, DFC_CAPTION,
                                 form_.CaptionButtonState(pressedHit_) |
                                     (pressedInside_ ? DFCS_PUSHED : 0u));
}

void TFormWindow::mousePressEvent(QMouseEvent* e) {
    if (!attached_) {
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    // A click during a keyboard move or size accepts the present geometry and is used up; it does
    // not also press what lies under it.
    if (track_ == Track::KeyMove || track_ == Track::KeySize) {
        EndTrack(false);
        return;
    }
    if (e->button() != Qt::LeftButton) {
        return;
    }
    // Positions travel in screen coordinates. The form first says what lies under the point, and
    // that answer becomes the wParam of the button message.
    const LPARAM lp = PointToLParam(global.x(), global.y());
    const auto hit =
        static_cast<WPARAM>(AppServices()->SendMessage(form_.Handle(), WM_NCHITTEST, 0, lp));
    AppServices()->SendMessage(form_.Handle(), WM_NCLBUTTONDOWN, hit, lp);
}

// Qt delivers this in place of the second press, so the form gets WM_NCLBUTTONDOWN for the first
// click and WM_NCLBUTTONDBLCLK for the second.
void TFormWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!attached_ || e->button() != Qt::LeftButton) {
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    const LPARAM lp = PointToLParam(global.x(), global.y());
    const auto hit =
        static_cast<WPARAM>(AppServices()->SendMessage(form_.Handle(), WM_NCHITTEST, 0, lp));
    AppServices()->SendMessage(form_.Handle(), WM_NCLBUTTONDBLCLK, hit, lp);
}

void TFormWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!attached_) {
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    // The states are tried in a fixed order: a running move or size, an armed caption drag, a
    // pressed button, and last plain hovering. Each one that applies uses up the event.
    if (track_ != Track::None) {
        TrackTo(global);
        return;
    }
    if (dragArmed_) {
        // The button is up although no release was seen here, so the drag is off.
        if ((e->buttons() & Qt::LeftButton) == 0) {
            dragArmed_ = false;
        } else if ((global - dragArmPos_).manhattanLength() >= 2) {
            // Reached once the pointer is two pixels away, counted as horizontal plus vertical
            // distance: (1, 1) starts the move, (1, 0) does not. Disarming before the send keeps
            // moves that arrive during the message from starting it twice.
            dragArmed_ = false;
            // HTCAPTION in the low bits marks a move begun with the mouse. The press position is
            // sent, not the present one, so the distance already covered is not lost.
            AppServices()->SendMessage(form_.Handle(), WM_SYSCOMMAND,
                                       SC_MOVE | static_cast<unsigned>(HTCAPTION),
                                       PointToLParam(dragArmPos_.x(), dragArmPos_.y()));
            // Without a window manager the form follows the pointer from here.
            if (track_ == Track::Move) {
                TrackTo(global);
            }
        }
        return;
    }
    if (pressedHit_ != 0) {
        const bool inside = PressedButtonRect().contains(e->position().toPoint());
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            UpdatePressedFace();
        }
        return;
    }
    const LPARAM lp = PointToLParam(global.x(), global.y());
    const auto hit = AppServices()->SendMessage(form_.Handle(), WM_NCHITTEST, 0, lp);
    // As on Windows, the low word is the hit code and the high word the mouse message that caused
    // it.
    AppServices()->SendMessage(
        form_.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form_.Handle()),
        MakeLParam(static_cast<unsigned short>(hit), static_cast<unsigned short>(WM_MOUSEMOVE)));
}

void TFormWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (!attached_) {
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    if (track_ == Track::Move || track_ == Track::Size) {
        if (e->button() == Qt::LeftButton) {
            EndTrack(false);
        }
        return;
    }
    dragArmed_ = false;
    if (e->button() == Qt::LeftButton && pressedHit_ != 0) {
        // The pressed state is copied and cleared before the command goes out, since the command
        // may change or close the form. The rectangle must be read before pressedHit_ becomes 0,
        // and the repaint then draws the button unpressed.
        const int hit = pressedHit_;
        const bool inside = pressedInside_;
        const QRect r = PressedButtonRect();
        pressedHit_ = 0;
        pressedInside_ = false;
        InvalidateNonClient(QRegion(r));
        // Releasing away from the button cancels the press without a command.
        if (inside) {
            AppServices()->SendMessage(form_.Handle(), WM_SYSCOMMAND,
                                       CommandOf(hit, form_.WindowState()),
                                       PointToLParam(global.x(), global.y()));
        }
        return;
    }
    if (e->button() == Qt::RightButton) {
        const LPARAM lp = PointToLParam(global.x(), global.y());
        const auto hit =
            static_cast<WPARAM>(AppServices()->SendMessage(form_.Handle(), WM_NCHITTEST, 0, lp));
        AppServices()->SendMessage(form_.Handle(), WM_NCRBUTTONUP, hit, lp);
    }
}

void TFormWindow::BeginMouseMove(const QPoint& globalPos) {
    if (form_.WindowState() != wsNormal) {
        return;
    }
    // The call returns false where the platform cannot move the window itself; then the start
    // values kept below let TrackTo do it.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
        return;
    }
    track_ = Track::Move;
    trackStartPos_ = globalPos;
    trackStartGeometry_ = geometry();
}

void TFormWindow::BeginMouseSize(unsigned wmsz, const QPoint& globalPos) {
    if (form_.WindowState() != wsNormal) {
        return;
    }
    const Qt::Edges edges = EdgesOf(wmsz);
    if (edges == Qt::Edges{}) {
        return;
    }
    if (windowHandle() != nullptr && windowHandle()->startSystemResize(edges)) {
        return;
    }
    track_ = Track::Size;
    sizeEdge_ = wmsz;
    trackStartPos_ = globalPos;
    trackStartGeometry_ = geometry();
}

// The pointer is put on the middle of the caption, and that point is the origin of the track, so
// the window's displacement equals the pointer's. The grabs keep mouse and keys coming when the
// pointer is outside the window.
void TFormWindow::BeginKeyboardMove() {
    if (form_.WindowState() != wsNormal) {
        return;
    }
    track_ = Track::KeyMove;
    trackStartGeometry_ = geometry();
    const TRect cap = form_.CaptionBarRect();
    trackStartPos_ = mapToGlobal(QPoint((cap.Left + cap.Right) / 2, (cap.Top + cap.Bottom) / 2));
    QCursor::setPos(trackStartPos_);
    grabMouse(QCursor(Qt::SizeAllCursor));
    grabKeyboard();
}

void TFormWindow::BeginKeyboardSize() {
    if (form_.WindowState() != wsNormal) {
        return;
    }
    track_ = Track::KeySize;
    // Keyboard sizing always works on the bottom-right corner. For a 320 by 240 window the pointer
    // starts on its last pixel, (319, 239).
    sizeEdge_ = WMSZ_BOTTOMRIGHT;
    trackStartGeometry_ = geometry();
    trackStartPos_ = mapToGlobal(QPoint(width() - 1, height() - 1));
    QCursor::setPos(trackStartPos_);
    grabMouse(QCursor(Qt::SizeFDiagCursor));
    grabKeyboard();
}

// Works from the geometry at the start, not from the last one, so repeating a position changes
// nothing and a pointer coming back from beyond the size limit picks the edge up again.
void TFormWindow::TrackTo(const QPoint& globalPos) {
    const QPoint d = globalPos - trackStartPos_;
    QRect r = trackStartGeometry_;
    if (track_ == Track::Move || track_ == Track::KeyMove) {
        r.moveTopLeft(r.topLeft() + d);
        form_.ApplyGeometry(r);
        return;
    }
    const int minW = GetSystemMetrics(SM_CXMINTRACK);
    const int minH = GetSystemMetrics(SM_CYMINTRACK);
    const bool left =
        sizeEdge_ == WMSZ_LEFT || sizeEdge_ == WMSZ_TOPLEFT || sizeEdge_ == WMSZ_BOTTOMLEFT;
    const bool right =
        sizeEdge_ == WMSZ_RIGHT || sizeEdge_ == WMSZ_TOPRIGHT || sizeEdge_ == WMSZ_BOTTOMRIGHT;
    const bool top =
        sizeEdge_ == WMSZ_TOP || sizeEdge_ == WMSZ_TOPLEFT || sizeEdge_ == WMSZ_TOPRIGHT;
    const bool bottom =
        sizeEdge_ == WMSZ_BOTTOM || sizeEdge_ == WMSZ_BOTTOMLEFT || sizeEdge_ == WMSZ_BOTTOMRIGHT;
    // The moving edge is clamped and the opposite one stays. QRect's right() is left + width - 1,
    // hence the ones. With left 100, right 299 and minW 120, dragging the left edge by 150 gives
    // min(250, 180) = 180, which is a width of 120.
    if (left) {
        r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - minW));
    }
    if (right) {
        r.setRight(std::max(r.right() + d.x(), r.left() + minW - 1));
    }
    if (top) {
        r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - minH));
    }
    if (bottom) {
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + minH - 1));
    }
    form_.ApplyGeometry(r);
}

// Tracking is switched off before the old geometry is applied. The grabs are released only for the
// keyboard modes, which are the ones that took them.
void TFormWindow::EndTrack(bool cancel) {
    const Track was = track_;
    track_ = Track::None;
    if (cancel) {
        form_.ApplyGeometry(trackStartGeometry_);
    }
    if (was == Track::KeyMove || was == Track::KeySize) {
        releaseMouse();
        releaseKeyboard();
    }
}

void TFormWindow::keyPressEvent(QKeyEvent* e) {
    if (track_ != Track::KeyMove && track_ != Track::KeySize) {
        QWidget::keyPressEvent(e);
        return;
    }
    constexpr int kStep = 8;
    QPoint step;
    switch (e->key()) {
    case Qt::Key_Left:
        step = {-kStep, 0};
        break;
    case Qt::Key_Right:
        step = {kStep, 0};
        break;
    case Qt::Key_Up:
        step = {0, -kStep};
        break;
    case Qt::Key_Down:
        step = {0, kStep};
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndTrack(false);
        return;
    case Qt::Key_Escape:
        EndTrack(true);
        return;
    // Other keys are swallowed while the window is being moved or sized.
    default:
        return;
    }
    // The arrow keys move the pointer, and the window follows it.
    const QPoint to = QCursor::pos() + step;
    // TrackTo is called directly, so the step does not depend on a mouse event following setPos.
    // If one does follow, the same position gives the same geometry.
    QCursor::setPos(to);
    TrackTo(to);
}

TWindowSurfaceDC::TWindowSurfaceDC(TFormWindow& window)
    : window_(window), canvas_(window.Surface()) {}

// Reports the painting, which redraws a held caption button on top and schedules the update.
TWindowSurfaceDC::~TWindowSurfaceDC() {
    window_.SurfaceChanged();
}

} // namespace vcl
