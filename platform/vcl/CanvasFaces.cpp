/*
 * Paints classic 3D bevels and caption buttons on a canvas from system colours. DrawFrameControl
 * fills the button face, bevels it with DrawEdge, then has DrawCaptionGlyph paint the symbol on
 * top, so that order matters. Glyph sizes are derived from the height of the box, while its width
 * only centres them.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SystemMetrics.h"

#include <array>

namespace vcl {

void TCanvas::DrawEdge(const TRect& r, unsigned edge) {
    auto pair = [&](const TRect& b, TColor topLeft, TColor bottomRight) {
        // An empty rectangle draws nothing, which also covers a box that the one-pixel inset below
        // has used up.
        if (b.IsEmpty()) {
            return;
        }
        Line(b.Left, b.Top, b.Right - 1, b.Top, topLeft);
        Line(b.Left, b.Top, b.Left, b.Bottom - 1, topLeft);
        // Drawn after the top and left lines, so the two corners they share take the bottom-right
        // colour.
        Line(b.Left, b.Bottom - 1, b.Right, b.Bottom - 1, bottomRight);
        Line(b.Right - 1, b.Top, b.Right - 1, b.Bottom, bottomRight);
    };
    TRect b = r;
    // Raised wins if both outer flags are set; with neither, the outer ring stays untouched.
    if ((edge & BDR_RAISEDOUTER) != 0) {
        pair(b, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    } else if ((edge & BDR_SUNKENOUTER) != 0) {
        pair(b, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    // The inset happens even without an outer edge, so the inner ring is always one pixel in.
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
    // A box 14 high gives a 9-pixel square with a 2-pixel top bar; the floor of 3 keeps tiny
    // buttons drawable.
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
        // One wider than high, because each stroke is 2 pixels wide. With gh 7 and gw 8, row 0
        // paints at offsets 0 and 6, and both strokes meet at offset 3 in row 3.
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
        // The bar rests on the bottom line of the square that the maximise glyph would fill.
        px(mx + 1, my + gs - 2, std::max(2, gs - 3), 2);
        break;
    case DFCS_CAPTIONRESTORE: {
        const int s = std::max(3, gs - 3);
        const int off = gs - s;
        box(mx + off, my, s);
        // Blanks the part of the back box that the front box covers. It bypasses px because it
        // needs the face colour; with gs 9 the boxes are 6 wide and 3 apart.
        c.FillRect({mx + dx, my + off + dy, mx + s + dx, my + off + s + dy},
                   GetSysColor(COLOR_BTNFACE));
        box(mx, my + off, s);
        break;
    }
    case DFCS_CAPTIONHELP: {
        const int gw = 6;
        const int gh = static_cast<int>(kHelpGlyph.size());
        // Each target pixel looks up its source cell by dividing by the scale: at height 28 the
        // scale is 2, so the glyph becomes 12 by 18 and each cell a 2 by 2 block.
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
    // Other control types leave the canvas untouched.
    if (type != DFC_CAPTION || r.IsEmpty()) {
        return;
    }
    const bool pushed = (state & DFCS_PUSHED) != 0;
    FillRect(r, GetSysColor(COLOR_BTNFACE));
    DrawEdge(r, pushed ? EDGE_SUNKEN : EDGE_RAISED);
    // The low byte selects the glyph; the pushed and inactive flags lie above it.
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

} // namespace vcl
