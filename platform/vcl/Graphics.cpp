/*
 * Implements the drawing calls of a canvas that paints into a borrowed image, and the memory
 * surface that owns such an image. The canvas keeps only state between calls: clip, colours,
 * background mode and font. Each painting call builds a short-lived painter that takes on the
 * current clip, so a state change affects later calls only. Callers work in logical pixels, and
 * the image's device pixel ratio does the scaling.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/SystemMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vcl {

TCanvas::TCanvas(QImage& target) : target_(&target) {}

void TCanvas::SelectClipRgn(const QRegion* region) {
    if (region == nullptr) {
        clip_.reset();
    } else {
        clip_ = *region;
    }
}

// Without a clip there is nothing to move, and the canvas stays unclipped.
void TCanvas::OffsetClipRgn(int dx, int dy) {
    if (clip_) {
        clip_->translate(dx, dy);
    }
}

void TCanvas::ExcludeClipRect(const TRect& r) {
    if (!clip_) {
        // No clip means everything; excluding needs a region to cut from.
        const QSizeF size = target_->deviceIndependentSize();
        // Rounding up keeps a partly covered last column or row inside the region: 101 image
        // pixels at ratio 1.5 are 67.33 logical pixels, so the region is 68 wide.
        clip_ = QRegion(0, 0, static_cast<int>(std::ceil(size.width())),
                        static_cast<int>(std::ceil(size.height())));
    }
    *clip_ = clip_->subtracted(QRegion(r.ToQRect()));
}

bool TCanvas::GetClipRgn(QRegion& out) const {
    if (!clip_) {
        return false;
    }
    out = *clip_;
    return true;
}

namespace {

// A painter on the canvas's image through its clip.
class ClippedPainter : public QPainter {
public:
    ClippedPainter(QImage& image, const std::optional<QRegion>& clip) : QPainter(&image) {
        if (clip) {
            setClipRegion(*clip);
        }
    }
};

} // namespace

void TCanvas::FillRect(const TRect& r, TColor c) {
    if (r.IsEmpty()) {
        return;
    }
    ClippedPainter p(*target_, clip_);
    p.fillRect(r.ToQRect(), ColorToQColor(c));
}

// Drawn as a fill one pixel thick, so no pen rules apply: (2, 5) to (10, 5) fills x 2 to 9 on row
// 5.
void TCanvas::Line(int x1, int y1, int x2, int y2, TColor c) {
    if (y1 == y2) {
        FillRect({std::min(x1, x2), y1, std::max(x1, x2), y1 + 1}, c);
    } else {
        FillRect({x1, std::min(y1, y2), x1 + 1, std::max(y1, y2)}, c);
    }
}

void TCanvas::DrawIcon(int x, int y, const QIcon& icon) {
    DrawIconEx(x, y, icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

void TCanvas::DrawIconEx(int x, int y, const QIcon& icon, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || icon.isNull()) {
        return;
    }
    // The pixmap is requested for the target's ratio but drawn into a logical cx by cy box, which
    // keeps it sharp on a scaled screen.
    const QPixmap pm = icon.pixmap(QSize(cx, cy), DevicePixelRatio());
    ClippedPainter p(*target_, clip_);
    p.drawPixmap(QRect(x, y, cx, cy), pm);
}

void TCanvas::Draw(int x, int y, const TCanvas& src) {
    ClippedPainter p(*target_, clip_);
    // Source mode replaces the target's pixels instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), src.Image());
}

void TCanvas::StretchDraw(const TRect& dest, const TCanvas& src, const TRect& srcRect) {
    if (dest.IsEmpty() || srcRect.IsEmpty()) {
        return;
    }
    const qreal r = src.DevicePixelRatio();
    // Qt takes the source rectangle in image pixels, so it is scaled by the source's own ratio: at
    // 1.5, Left 10 and Width 20 become 15 and 30.
    const QRectF source(srcRect.Left * r, srcRect.Top * r, srcRect.Width() * r,
                        srcRect.Height() * r);
    ClippedPainter p(*target_, clip_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(dest.ToQRect()), src.Image(), source);
}

QFont TCanvas::EffectiveFont() const {
    if (font_) {
        return *font_;
    }
    return QGuiApplication::font();
}

int TCanvas::DrawText(const QString& text, const TRect& r, unsigned format) {
    int flags = 0;
    if ((format & DT_SINGLELINE) != 0) {
        flags |= Qt::TextSingleLine;
        // Vertical centring counts only together with DT_SINGLELINE; other text starts at the top.
        flags |= (format & DT_VCENTER) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if ((format & DT_CENTER) != 0) {
        flags |= Qt::AlignHCenter;
    } else if ((format & DT_RIGHT) != 0) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if ((format & DT_NOCLIP) != 0) {
        flags |= Qt::TextDontClip;
    }
    if ((format & DT_NOPREFIX) == 0) {
        flags |= Qt::TextShowMnemonic;
    }
    ClippedPainter p(*target_, clip_);
    p.setFont(EffectiveFont());
    const QRect rect = r.ToQRect();
    const QRect bounds = p.boundingRect(rect, flags, text);
    if (bkMode_ == bkOpaque) {
        // Opaque mode fills just the part of the text's bounds inside the rectangle, and must come
        // before the text to stay behind it.
        p.fillRect(bounds.intersected(rect), ColorToQColor(bkColor_));
    }
    p.setPen(ColorToQColor(textColor_));
    p.drawText(rect, flags, text);
    return bounds.height();
}

// An "&" is measured as an ordinary character here, although DrawText hides it as a prefix.
int TCanvas::TextWidth(const QString& text) const {
    return QFontMetrics(EffectiveFont()).horizontalAdvance(text);
}

// Sizes round up to at least one pixel, so the image is never null for a zero size: width 33 at
// 1.25 gives 42. The canvas points at image_, so it sees the ratio set afterwards.
TMemorySurface::TMemorySurface(int width, int height, qreal devicePixelRatio)
    : image_(std::max(1, static_cast<int>(std::ceil(width * devicePixelRatio))),
             std::max(1, static_cast<int>(std::ceil(height * devicePixelRatio))),
             QImage::Format_RGB32),
      canvas_(image_) {
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::black);
}

} // namespace vcl
