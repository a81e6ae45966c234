#include "platform/vcl/Graphics.h"

#include "platform/vcl/SystemMetrics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vcl {

void TRect::Offset(int dx, int dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
}

void TRect::Inflate(int dx, int dy) {
    Left -= dx;
    Right += dx;
    Top -= dy;
    Bottom += dy;
}

namespace {

// The classic 8-point interface face sets this text 123 pixels wide; the stored designs
// place their controls for that width.
constexpr const char* kClassicSample = "Find files not accessed for";
constexpr double kClassicSampleWidth = 123.0;
constexpr double kClassicSampleHeight = 11.0;

int PointsFor(int height) {
    // Character height in pixels at 96 dpi: -11 is 8.25 points, shown as 8.
    return std::max(1, static_cast<int>(std::lround(-height * 72.0 / 96.0)));
}

// The desktop's own face when it fits the classic metrics, otherwise the first installed
// sans-serif face that does, so that fixed layouts do not clip their texts.
QString InterfaceFamily(int points, double allowedWidth) {
    QStringList candidates{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                           QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("DejaVu Sans Condensed")};
    const QStringList installed = QFontDatabase::families();
    QString narrowest;
    int narrowestWidth = std::numeric_limits<int>::max();
    for (const QString& family : candidates) {
        if (family != candidates.front() && !installed.contains(family, Qt::CaseInsensitive)) {
            continue;
        }
        QFont f(family);
        f.setPointSize(points);
        const int width = QFontMetrics(f).horizontalAdvance(QLatin1String(kClassicSample));
        if (width <= allowedWidth) {
            return family;
        }
        if (width < narrowestWidth) {
            narrowestWidth = width;
            narrowest = family;
        }
    }
    return narrowest;
}

} // namespace

QFont DesignFont(const QString& name, int height, bool bold) {
    static const std::array<const char*, 8> kInterfaceFaces = {
        "MS Sans Serif", "Microsoft Sans Serif",
        "MS Shell Dlg",  "MS Shell Dlg 2",
        "Tahoma",        "Segoe UI",
        "Arial",         "System"};
    QFont f;
    const bool ui = std::any_of(kInterfaceFaces.begin(), kInterfaceFaces.end(), [&](const char* n) {
        return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    });
    if (ui) {
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        if (height < 0) {
            // A little slack: hinting differs from face to face.
            const double allowed = kClassicSampleWidth * -height / kClassicSampleHeight * 1.05;
            f.setFamily(InterfaceFamily(PointsFor(height), allowed));
        }
    } else {
        f.setFamily(name);
        f.setStyleHint(QFont::SansSerif);
    }
    if (height < 0) {
        f.setPointSize(PointsFor(height));
    } else if (height > 0) {
        f.setPixelSize(height);
    }
    f.setBold(bold);
    return f;
}

TCanvas::TCanvas(QImage& target) : target_(&target) {}

void TCanvas::SelectClipRgn(const QRegion* region) {
    if (region == nullptr) {
        clip_.reset();
    } else {
        clip_ = *region;
    }
}

void TCanvas::OffsetClipRgn(int dx, int dy) {
    if (clip_) {
        clip_->translate(dx, dy);
    }
}

void TCanvas::ExcludeClipRect(const TRect& r) {
    if (!clip_) {
        // No clip means everything; excluding needs a region to cut from.
        const QSizeF size = target_->deviceIndependentSize();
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
    const QPixmap pm = icon.pixmap(QSize(cx, cy), DevicePixelRatio());
    ClippedPainter p(*target_, clip_);
    p.drawPixmap(QRect(x, y, cx, cy), pm);
}

void TCanvas::Draw(int x, int y, const TCanvas& src) {
    ClippedPainter p(*target_, clip_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), src.Image());
}

void TCanvas::StretchDraw(const TRect& dest, const TCanvas& src, const TRect& srcRect) {
    if (dest.IsEmpty() || srcRect.IsEmpty()) {
        return;
    }
    const qreal r = src.DevicePixelRatio();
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
        p.fillRect(bounds.intersected(rect), ColorToQColor(bkColor_));
    }
    p.setPen(ColorToQColor(textColor_));
    p.drawText(rect, flags, text);
    return bounds.height();
}

int TCanvas::TextWidth(const QString& text) const {
    return QFontMetrics(EffectiveFont()).horizontalAdvance(text);
}

void TCanvas::DrawEdge(const TRect& r, unsigned edge) {
    auto pair = [&](const TRect& b, TColor topLeft, TColor bottomRight) {
        if (b.IsEmpty()) {
            return;
        }
        Line(b.Left, b.Top, b.Right - 1, b.Top, topLeft);
        Line(b.Left, b.Top, b.Left, b.Bottom - 1, topLeft);
        Line(b.Left, b.Bottom - 1, b.Right, b.Bottom - 1, bottomRight);
        Line(b.Right - 1, b.Top, b.Right - 1, b.Bottom, bottomRight);
    };
    TRect b = r;
    if ((edge & BDR_RAISEDOUTER) != 0) {
        pair(b, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    } else if ((edge & BDR_SUNKENOUTER) != 0) {
        pair(b, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    b.Inflate(-1, -1);
    if ((edge & BDR_RAISEDINNER) != 0) {
        pair(b, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    } else if ((edge & BDR_SUNKENINNER) != 0) {
        pair(b, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
}

namespace {

// The "?" of the help button at its design size for a 14-pixel-high box.
constexpr std::array<const char*, 9> kHelpGlyph = {
    ".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##..", "..##..",
};

// Draws the glyph of a caption button in box b, shifted by (dx, dy).
void DrawCaptionGlyph(TCanvas& c, const TRect& b, unsigned kind, TColor color, int dx, int dy) {
    const int w = b.Width();
    const int h = b.Height();
    auto px = [&](int x, int y, int cw, int ch) {
        c.FillRect({x + dx, y + dy, x + dx + cw, y + dy + ch}, color);
    };
    const int gs = std::max(3, h - 5); // the maximise box
    const int mx = b.Left + (w - gs) / 2;
    const int my = b.Top + (h - gs) / 2;
    const int thick = gs >= 7 ? 2 : 1;
    auto box = [&](int x, int y, int s) {
        px(x, y, s, thick);
        px(x, y + s - 1, s, 1);
        px(x, y, 1, s);
        px(x + s - 1, y, 1, s);
    };
    switch (kind) {
    case DFCS_CAPTIONCLOSE: {
        const int gh = std::max(3, h / 2);
        const int gw = gh + 1;
        const int x0 = b.Left + (w - gw) / 2;
        const int y0 = b.Top + (h - gh) / 2;
        for (int i = 0; i < gh; ++i) {
            px(x0 + i, y0 + i, 2, 1);
            px(x0 + gw - 2 - i, y0 + i, 2, 1);
        }
        break;
    }
    case DFCS_CAPTIONMAX:
        box(mx, my, gs);
        break;
    case DFCS_CAPTIONMIN:
        px(mx + 1, my + gs - 2, std::max(2, gs - 3), 2);
        break;
    case DFCS_CAPTIONRESTORE: {
        const int s = std::max(3, gs - 3);
        const int off = gs - s;
        box(mx + off, my, s);
        c.FillRect({mx + dx, my + off + dy, mx + s + dx, my + off + s + dy},
                   GetSysColor(COLOR_BTNFACE));
        box(mx, my + off, s);
        break;
    }
    case DFCS_CAPTIONHELP: {
        const int gw = 6;
        const int gh = static_cast<int>(kHelpGlyph.size());
        const double scale = h / 14.0;
        const int sw = std::max(1, static_cast<int>(std::lround(gw * scale)));
        const int sh = std::max(1, static_cast<int>(std::lround(gh * scale)));
        const int x0 = b.Left + (w - sw) / 2;
        const int y0 = b.Top + (h - sh) / 2;
        for (int y = 0; y < sh; ++y) {
            const int gy = std::min(gh - 1, static_cast<int>(y / scale));
            for (int x = 0; x < sw; ++x) {
                const int gx = std::min(gw - 1, static_cast<int>(x / scale));
                if (kHelpGlyph[static_cast<size_t>(gy)][gx] == '#') {
                    px(x0 + x, y0 + y, 1, 1);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void TCanvas::DrawFrameControl(const TRect& r, unsigned type, unsigned state) {
    if (type != DFC_CAPTION || r.IsEmpty()) {
        return;
    }
    const bool pushed = (state & DFCS_PUSHED) != 0;
    FillRect(r, GetSysColor(COLOR_BTNFACE));
    DrawEdge(r, pushed ? EDGE_SUNKEN : EDGE_RAISED);
    const unsigned kind = state & 0xFF;
    const int shift = pushed ? 1 : 0;
    if ((state & DFCS_INACTIVE) != 0) {
        // Disabled: grey glyph over its white shadow, the classic embossed look.
        DrawCaptionGlyph(*this, r, kind, GetSysColor(COLOR_BTNHIGHLIGHT), shift + 1, shift + 1);
        DrawCaptionGlyph(*this, r, kind, GetSysColor(COLOR_GRAYTEXT), shift, shift);
    } else {
        DrawCaptionGlyph(*this, r, kind, GetSysColor(COLOR_BTNTEXT), shift, shift);
    }
}

TMemorySurface::TMemorySurface(int width, int height, qreal devicePixelRatio)
    : image_(std::max(1, static_cast<int>(std::ceil(width * devicePixelRatio))),
             std::max(1, static_cast<int>(std::ceil(height * devicePixelRatio))),
             QImage::Format_RGB32),
      canvas_(image_) {
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::black);
}

QCursor LoadCursor(int id) {
    switch (id) {
    case IDC_IBEAM:
        return QCursor(Qt::IBeamCursor);
    case IDC_WAIT:
        return QCursor(Qt::WaitCursor);
    case IDC_CROSS:
        return QCursor(Qt::CrossCursor);
    case IDC_UPARROW:
        return QCursor(Qt::UpArrowCursor);
    case IDC_SIZENWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case IDC_SIZENESW:
        return QCursor(Qt::SizeBDiagCursor);
    case IDC_SIZEWE:
        return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS:
        return QCursor(Qt::SizeVerCursor);
    case IDC_SIZEALL:
        return QCursor(Qt::SizeAllCursor);
    case IDC_NO:
        return QCursor(Qt::ForbiddenCursor);
    case IDC_APPSTARTING:
        return QCursor(Qt::BusyCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QIcon StockApplicationIcon() {
    // A window: black outline, blue title bar, white inside.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.fillRect(QRect(1, 3, 30, 26), Qt::black);
        p.fillRect(QRect(2, 4, 28, 5), QColor(0, 0, 128));
        p.fillRect(QRect(2, 10, 28, 18), Qt::white);
        p.fillRect(QRect(24, 5, 4, 3), QColor(192, 192, 192));
    }
    return QIcon(QPixmap::fromImage(img));
}

} // namespace vcl
