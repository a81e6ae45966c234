// The drawing surface the non-client painting uses; with it (included here for its
// users) rectangles (Rects.h), design fonts (DesignFonts.h) and the stock cursors and
// icon (StockResources.h). The drawing is in Graphics.cpp, the 3D edges and caption-button
// faces in the system colours in CanvasFaces.cpp.
//
// A TCanvas behaves like a device context: it carries a clip region, a text colour, a
// background mode and a font, and every drawing call goes through the clip. It paints
// into a QImage it does not own (a memory surface's image, or a form's window surface).
// Each call opens and ends its own QPainter, so two canvases on one image may be alive
// at the same time, as two device contexts for one window can be.
//
// Coordinates are logical pixels (96 per inch); images carry the device pixel ratio, so
// what is drawn stays sharp on a scaled screen.
#pragma once

#include "platform/vcl/Colors.h"
#include "platform/vcl/DesignFonts.h"
#include "platform/vcl/Rects.h"
#include "platform/vcl/StockResources.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <optional>

namespace vcl {

// DrawText format bits.
enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100,
    DT_NOPREFIX = 0x0800,
};

// DrawFrameControl: the caption-button faces.
enum : unsigned { DFC_CAPTION = 1 };
enum : unsigned {
    DFCS_CAPTIONCLOSE = 0x0000,
    DFCS_CAPTIONMIN = 0x0001,
    DFCS_CAPTIONMAX = 0x0002,
    DFCS_CAPTIONRESTORE = 0x0003,
    DFCS_CAPTIONHELP = 0x0004,
    DFCS_INACTIVE = 0x0100,
    DFCS_PUSHED = 0x0200,
};

// DrawEdge edges and sides.
enum : unsigned {
    BDR_RAISEDOUTER = 0x0001,
    BDR_SUNKENOUTER = 0x0002,
    BDR_RAISEDINNER = 0x0004,
    BDR_SUNKENINNER = 0x0008,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
};

enum TBkMode { bkTransparent = 1, bkOpaque = 2 };

class TCanvas {
public:
    // Paints into target, which must outlive the canvas.
    explicit TCanvas(QImage& target);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QImage& Image() const noexcept { return *target_; }
    qreal DevicePixelRatio() const { return target_->devicePixelRatio(); }

    // Clipping. SelectClipRgn(nullptr) removes the clip; a region is copied in.
    void SelectClipRgn(const QRegion* region);
    bool HasClip() const noexcept { return clip_.has_value(); }
    void OffsetClipRgn(int dx, int dy);
    void ExcludeClipRect(const TRect& r);
    // Copies the clip region into out; false (out untouched) when there is none.
    bool GetClipRgn(QRegion& out) const;

    void SetTextColor(TColor c) { textColor_ = c; }
    TColor TextColor() const noexcept { return textColor_; }
    void SetBkMode(TBkMode m) { bkMode_ = m; }
    TBkMode BkMode() const noexcept { return bkMode_; }
    void SetBkColor(TColor c) { bkColor_ = c; }
    // Empty selects the surface's default font.
    void SelectFont(const std::optional<QFont>& f) { font_ = f; }
    const std::optional<QFont>& Font() const noexcept { return font_; }

    // A solid fill of the rectangle (a solid brush with PATCOPY).
    void FillRect(const TRect& r, TColor c);
    // A one-pixel line from (x1, y1) up to, not including, (x2, y2); horizontal or vertical.
    void Line(int x1, int y1, int x2, int y2, TColor c);
    // Draws the icon at the system icon size with its top-left corner at (x, y).
    void DrawIcon(int x, int y, const QIcon& icon);
    // Draws the icon at the given size.
    void DrawIconEx(int x, int y, const QIcon& icon, int cx, int cy);
    // Copies src into this surface: all of it at (x, y), size for size.
    void Draw(int x, int y, const TCanvas& src);
    // Copies the src rectangle of src stretched into dest, pixel by pixel (no smoothing).
    void StretchDraw(const TRect& dest, const TCanvas& src, const TRect& srcRect);
    // Draws text in the rectangle with the selected font and text colour. An "&" marks
    // the next letter as the access key (underlined, "&&" is one "&") unless DT_NOPREFIX
    // is given. Returns the height of the text.
    int DrawText(const QString& text, const TRect& r, unsigned format);
    // The width of text in the selected font.
    int TextWidth(const QString& text) const;
    // A caption-button face: the raised (or, pushed, sunken) 3D box with its glyph.
    void DrawFrameControl(const TRect& r, unsigned type, unsigned state);
    // The classic two-line 3D edge around r.
    void DrawEdge(const TRect& r, unsigned edge);

private:
    QFont EffectiveFont() const;

    QImage* target_;
    std::optional<QRegion> clip_;
    TColor textColor_ = clBlack;
    TColor bkColor_ = clWhite;
    TBkMode bkMode_ = bkOpaque;
    std::optional<QFont> font_;
};

// A memory surface: an image of the given logical size with its own canvas (a memory
// device context with its bitmap selected). Freed with the object.
class TMemorySurface {
public:
    TMemorySurface(int width, int height, qreal devicePixelRatio);
    TMemorySurface(const TMemorySurface&) = delete;
    TMemorySurface& operator=(const TMemorySurface&) = delete;

    TCanvas& Canvas() noexcept { return canvas_; }
    const QImage& Image() const noexcept { return image_; }

private:
    QImage image_;
    TCanvas canvas_;
};

} // namespace vcl
