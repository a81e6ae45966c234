/*
 * Checks the system colour table and the drawing canvas without any window. Drawing goes to
 * surfaces in memory that start out black, and the tests read pixels back from their images.
 * Points just inside and just outside an edge are probed, since right and bottom edges are
 * exclusive. The colour test instead installs a listener and counts what it hears, and it must
 * remove that listener again.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/SystemMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace vcl;

// Takes device pixels, which differ from the canvas's logical ones when the surface is scaled.
QColor At(const TMemorySurface& s, int x, int y) {
    return s.Image().pixelColor(x, y);
}

TEST(SystemColours, ChangesReachTheOneListenerWithTheNewColours) {
    ASSERT_EQ(SetSysColorsListener(nullptr), nullptr) << "no application object, no listener";
    std::vector<TColor> heard;
    // The colour is read inside the callback, so the list also proves that the new value is in
    // place before the listener is called. It holds a reference to a local, so it must be removed
    // before the test ends.
    SetSysColorsListener([&heard] { heard.push_back(GetSysColor(COLOR_ACTIVECAPTION)); });
    SetSysColors({{COLOR_ACTIVECAPTION, RGB(1, 2, 3)}, {COLOR_ENDCOLORS, RGB(9, 9, 9)}});
    const TColor fromPalette = [] {
        ResetSysColors();
        return GetSysColor(COLOR_ACTIVECAPTION);
    }();
    // Two entries in one SetSysColors call give one notification, and the reset gives the second.
    EXPECT_EQ(heard, (std::vector<TColor>{RGB(1, 2, 3), fromPalette}));

    // A new desktop palette is heard of too, and read afresh.
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 10, 10));
    QGuiApplication::setPalette(p);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2], RGB(200, 10, 10));
    QGuiApplication::setPalette(saved);

    // The listener goes back to none; later changes reach nobody.
    EXPECT_NE(SetSysColorsListener(nullptr), nullptr);
    // Counted after the listener is gone, so what restoring the palette caused does not matter.
    const std::size_t count = heard.size();
    ResetSysColors();
    EXPECT_EQ(heard.size(), count);
}

TEST(Graphics, DrawingKeepsToTheClip) {
    TMemorySurface s(20, 20, 1.0);
    TCanvas& c = s.Canvas();
    QRegion out;
    EXPECT_FALSE(c.GetClipRgn(out));
    const QRegion clip(0, 0, 10, 10);
    c.SelectClipRgn(&clip);
    c.OffsetClipRgn(5, 5); // now 5..15
    // Cuts a hole from 8 up to but not including 12, so (10, 10) stays black while (14, 14), the
    // last pixel of the clip, is painted.
    c.ExcludeClipRect({8, 8, 12, 12});
    c.FillRect({0, 0, 20, 20}, RGB(255, 0, 0));
    EXPECT_EQ(At(s, 4, 4), QColor(0, 0, 0));
    EXPECT_EQ(At(s, 5, 5), QColor(255, 0, 0));
    EXPECT_EQ(At(s, 10, 10), QColor(0, 0, 0));
    EXPECT_EQ(At(s, 14, 14), QColor(255, 0, 0));
    EXPECT_EQ(At(s, 15, 15), QColor(0, 0, 0));
    ASSERT_TRUE(c.GetClipRgn(out));
    EXPECT_EQ(out, QRegion(5, 5, 10, 10).subtracted(QRegion(8, 8, 4, 4)));
    // Null removes the clip altogether, so (0, 0) can be painted again.
    c.SelectClipRgn(nullptr);
    c.FillRect({0, 0, 1, 1}, RGB(0, 255, 0));
    EXPECT_EQ(At(s, 0, 0), QColor(0, 255, 0));

    // Excluding from no clip cuts from the whole surface.
    TMemorySurface t(10, 10, 1.0);
    t.Canvas().ExcludeClipRect({0, 0, 5, 10});
    t.Canvas().FillRect({0, 0, 10, 10}, clWhite);
    EXPECT_EQ(At(t, 4, 4), QColor(0, 0, 0));
    EXPECT_EQ(At(t, 5, 4), QColor(255, 255, 255));
}

TEST(Graphics, CopiesAndStretchesPixelForPixel) {
    TMemorySurface src(2, 2, 1.0);
    src.Canvas().FillRect({0, 0, 1, 1}, RGB(255, 0, 0));
    src.Canvas().FillRect({1, 1, 2, 2}, RGB(0, 0, 255));
    TMemorySurface dst(8, 8, 1.0);
    // Each source pixel becomes a 2 by 2 block: red on 0 to 1, blue on 2 to 3. The pixel (2, 1)
    // belongs to the unpainted source pixel (1, 0) and is black.
    dst.Canvas().StretchDraw({0, 0, 4, 4}, src.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(At(dst, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(At(dst, 1, 1), QColor(255, 0, 0)); // no smoothing at the block edge
    EXPECT_EQ(At(dst, 2, 1), QColor(0, 0, 0));
    EXPECT_EQ(At(dst, 3, 3), QColor(0, 0, 255));
    dst.Canvas().Draw(5, 5, src.Canvas());
    EXPECT_EQ(At(dst, 5, 5), QColor(255, 0, 0));
    EXPECT_EQ(At(dst, 6, 6), QColor(0, 0, 255));
    EXPECT_EQ(At(dst, 7, 7), QColor(0, 0, 0));

    // A scaled surface has more device pixels for the same logical ones.
    TMemorySurface hi(4, 4, 2.0);
    EXPECT_EQ(hi.Image().size(), QSize(8, 8));
    // At scale 2 the logical square of 2 covers device pixels 0 to 3, so (3, 3) is white and (4,
    // 4) is not.
    hi.Canvas().FillRect({0, 0, 2, 2}, clWhite);
    EXPECT_EQ(At(hi, 3, 3), QColor(255, 255, 255));
    EXPECT_EQ(At(hi, 4, 4), QColor(0, 0, 0));
}

TEST(Graphics, IconsDrawAtTheSystemSizeOverWhatIsThere) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the image is free to be read afterwards.
    QPainter(&img).fillRect(0, 0, 8, 16, Qt::red);
    TMemorySurface s(40, 40, 1.0);
    s.Canvas().DrawIcon(0, 0, QIcon(QPixmap::fromImage(img)));
    // The red half was 8 of 16 columns and becomes 16 of 32, so column 10 is red, 20 is
    // transparent and 35 lies outside the icon.
    EXPECT_EQ(At(s, 10, 20), QColor(255, 0, 0)); // scaled up to 32 x 32
    EXPECT_EQ(At(s, 20, 20), QColor(0, 0, 0));   // transparent: the black below
    EXPECT_EQ(At(s, 35, 20), QColor(0, 0, 0));
    EXPECT_FALSE(StockApplicationIcon().isNull());
}

TEST(Graphics, TextTakesAccessKeysUnlessTold) {
    auto draw = [](const QString& text, unsigned format) {
        TMemorySurface s(80, 20, 1.0);
        s.Canvas().SetTextColor(clWhite);
        s.Canvas().SetBkMode(bkTransparent);
        s.Canvas().DrawText(text, {0, 0, 80, 20}, format | DT_SINGLELINE | DT_VCENTER);
        // Returns a deep copy, as the surface is gone once the lambda ends.
        return s.Image().copy();
    };
    const QImage literal = draw("A&B", DT_NOPREFIX);
    const QImage marked = draw("A&B", 0);
    const QImage plain = draw("AB", DT_NOPREFIX);
    EXPECT_NE(literal, marked);
    EXPECT_NE(marked, plain); // the underline under "B"
    // A doubled ampersand draws as one, with no underline.
    EXPECT_EQ(draw("A&&B", 0), draw("A&B", DT_NOPREFIX));
    // Makes sure that text is drawn at all; otherwise the equality above could hold between two
    // blank images.
    EXPECT_NE(draw("AB", 0), draw("", 0));
}

} // namespace
