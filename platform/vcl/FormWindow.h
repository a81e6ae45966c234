// The Qt side of a form: the frameless top-level widget whose events become the form's
// messages, and which keeps the window surface the non-client area is painted on.
#pragma once

#include "platform/vcl/FormHost.h"
#include "platform/vcl/Graphics.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QWindow>

namespace vcl {

class TFormWindow : public QWidget {
public:
    // The form is not complete yet: nothing reaches it before Attach().
    explicit TFormWindow(IFormHost& form);
    void Attach() noexcept { attached_ = true; }
    // The form is going: events no longer reach it.
    void Detach() noexcept { attached_ = false; }
    // The form, while events reach it; nullptr before Attach() and after Detach().
    IFormHost* Form() const noexcept { return attached_ ? &form_ : nullptr; }

    // The image the whole window (frame included) is painted on, at the screen's pixel
    // ratio. Painting into it shows once SurfaceChanged() runs (or at the next paint).
    QImage& Surface();
    void SurfaceChanged();
    // Parts of the window that need a WM_NCPAINT before they are next shown.
    void InvalidateNonClient(const QRegion& region);
    const QRegion& PendingNonClient() const noexcept { return pendingNc_; }

    // A button press on a caption button, shown pushed while the pointer stays on it.
    int PressedButton() const noexcept { return pressedHit_; }
    bool PressedButtonDown() const noexcept { return pressedInside_; }
    void TrackButton(int hit);

    // Moving and sizing with the mouse: through the window manager when there is one,
    // else the window follows the pointer itself.
    void BeginMouseMove(const QPoint& globalPos);
    void BeginMouseSize(unsigned wmsz, const QPoint& globalPos);
    // Moving and sizing from the system menu: the pointer or the arrow keys move the
    // window (or its bottom-right corner); a click or Enter ends, Escape cancels.
    void BeginKeyboardMove();
    void BeginKeyboardSize();
    bool Tracking() const noexcept { return track_ != Track::None; }

    // A press on the caption becomes a move once the pointer moves with the button held.
    void ArmCaptionDrag(const QPoint& globalPos);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class Track { None, Move, Size, KeyMove, KeySize };

    void EnsureSurface();
    void SendNcPaint();
    void TrackTo(const QPoint& globalPos);
    void EndTrack(bool cancel);
    void UpdatePressedFace();
    QRect PressedButtonRect() const;

    IFormHost& form_;
    bool attached_ = false;
    QPointer<QWindow> exposeWatched_;
    QImage surface_;
    QRegion pendingNc_;
    bool inPaint_ = false;

    Track track_ = Track::None;
    unsigned sizeEdge_ = 0;
    QPoint trackStartPos_;
    QRect trackStartGeometry_;

    bool dragArmed_ = false;
    QPoint dragArmPos_;

    int pressedHit_ = 0;
    bool pressedInside_ = false;
    bool redrawingPressed_ = false;
};

// A canvas over a form window's whole surface (GetWindowDC / ReleaseDC): what is painted
// appears on the screen once the object goes.
class TWindowSurfaceDC {
public:
    explicit TWindowSurfaceDC(TFormWindow& window);
    ~TWindowSurfaceDC();
    TWindowSurfaceDC(const TWindowSurfaceDC&) = delete;
    TWindowSurfaceDC& operator=(const TWindowSurfaceDC&) = delete;
    TCanvas& Canvas() noexcept { return canvas_; }

private:
    TFormWindow& window_;
    TCanvas canvas_;
};

} // namespace vcl
