/*
 * Renders caption-button frames off screen and compares single pixels with the system colours. A
 * small lambda draws one face per state into a 16 by 14 surface, and the checks then read the
 * raised edge, the pushed edge, the inactive glyph and the differences between glyphs.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SystemMetrics.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(CanvasFaces, FrameControlFacesAndEdges) {
    const TRect box{0, 0, 16, 14};
    auto face = [&](unsigned state) {
        // The surface lives only for this call, so the image is copied out to outlive it.
        TMemorySurface s(16, 14, 1.0);
        s.Canvas().DrawFrameControl(box, DFC_CAPTION, state);
        return s.Image().copy();
    };
    const QImage close = face(DFCS_CAPTIONCLOSE);
    EXPECT_EQ(close.pixelColor(0, 0), GetSysQColor(COLOR_3DLIGHT));
    EXPECT_EQ(close.pixelColor(1, 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(close.pixelColor(15, 13), GetSysQColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(close.pixelColor(14, 12), GetSysQColor(COLOR_BTNSHADOW));
    EXPECT_EQ(close.pixelColor(15, 0), GetSysQColor(COLOR_3DDKSHADOW)); // corner: the dark side
    EXPECT_EQ(close.pixelColor(4, 3), GetSysQColor(COLOR_BTNTEXT));
    EXPECT_EQ(close.pixelColor(7, 6), GetSysQColor(COLOR_BTNTEXT));
    EXPECT_EQ(close.pixelColor(3, 7), GetSysQColor(COLOR_BTNFACE));

    const QImage pushed = face(DFCS_CAPTIONCLOSE | DFCS_PUSHED);
    // Pushed, the edge turns dark at the top left and light at the bottom right, and the glyph
    // pixel at (4, 3) shifts to (5, 4).
    EXPECT_EQ(pushed.pixelColor(0, 0), GetSysQColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pushed.pixelColor(1, 1), GetSysQColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pushed.pixelColor(15, 13), GetSysQColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(pushed.pixelColor(5, 4), GetSysQColor(COLOR_BTNTEXT)); // the glyph moves by one

    const QImage inactive = face(DFCS_CAPTIONCLOSE | DFCS_INACTIVE);
    EXPECT_EQ(inactive.pixelColor(4, 3), GetSysQColor(COLOR_GRAYTEXT));
    EXPECT_EQ(inactive.pixelColor(12, 10), GetSysQColor(COLOR_BTNHIGHLIGHT));

    // Each face has its own glyph.
    const QImage faces[] = {close, face(DFCS_CAPTIONMIN), face(DFCS_CAPTIONMAX),
                            face(DFCS_CAPTIONRESTORE), face(DFCS_CAPTIONHELP)};
    for (size_t i = 0; i < std::size(faces); ++i) {
        // Starting at i + 1 compares each pair once: ten pairs for five faces.
        for (size_t j = i + 1; j < std::size(faces); ++j) {
            EXPECT_NE(faces[i], faces[j]) << i << " " << j;
        }
    }
}

} // namespace
