/*
 * Checks a form that paints its own caption as bands running from black to the system caption
 * colour. Most tests fix the system colours, show a form, paint its caption directly or through a
 * window message, then grab the widget as an image and compare pixels. Expected places come from
 * the caption rectangle, button rectangles and band edges, expected colours from the gradient
 * table, where row 1 serves the active caption and row 0 the inactive one. System colours and
 * metrics outlive a form, so the fixture sets the colours before a test and restores both after
 * it.
 */
#include "forms/TGradFormSrc.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SystemMetrics.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// One is blue and the other grey, so a pixel from a bright band tells which table row was painted.
constexpr TColor kActive = RGB(0, 0, 128);
constexpr TColor kInactive = RGB(128, 128, 128);

// Opens up what the tests look at and paints the frame at once, as the window would.
class TestGradientForm : public TGradientForm {
public:
    using TGradientForm::BuildGradientTable;
    using TGradientForm::TGradientForm;

    // The device context ends with this call, so nothing still holds the window when a test grabs
    // it.
    TRect Paint(bool active) {
        TWindowDC dc(*this);
        return PaintCaption(dc.Canvas(), active);
    }
    // The window as it is on the screen now (non-client area and client).
    QImage Grab() { return Widget()->grab().toImage(); }
    // A region that is not empty means a frame repaint was asked for but not yet done. Tests grab
    // first to settle older requests, then change a property and look here.
    bool FramePending() {
        return !static_cast<TFormWindow*>(Widget())->PendingNonClient().isEmpty();
    }
};

QColor Q(TColor c) {
    return ColorToQColor(c);
}

class GradientFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the next line reaches through the global Application.
        app_ = std::make_unique<TApplication>();
        Application->ErrorBoxHook = [](const QString&, const QString&) {};
        // Set before a form is made, because the gradient table is built from these colours.
        SetSysColors({{COLOR_ACTIVECAPTION, kActive}, {COLOR_INACTIVECAPTION, kInactive}});
    }
    // Runs even when a test stops at a failed ASSERT, so changed colours or switched-off metrics
    // do not leak into the next test.
    void TearDown() override {
        app_.reset();
        SetNonClientMetricsAvailable(true);
        ResetSysColors();
    }

    // With the default size and style the caption spans (4, 4) to (396, 22), 392 pixels wide.
    TestGradientForm* MakeForm(int w = 400, int h = 300, TBorderStyle style = bsSizeable) {
        auto* f = CreateForm<TestGradientForm>(Application);
        f->SetBorderStyle(style);
        f->SetBounds(50, 60, w, h);
        f->Show();
        f->Grab(); // settles the first paint
        return f;
    }

    // The colour of every caption pixel on the bar's top row, which only the bands reach.
    void ExpectBands(TestGradientForm* f, const QImage& img, int row) {
        const TRect cap = f->GetCaptionRect();
        const int n = f->GradientColors();
        // Band k covers the columns from its edge up to, but not including, the edge of band k +
        // 1, so neighbours leave no gap. With 392 pixels and 64 bands an edge falls every 6.125
        // pixels, and band 0 takes columns 0 to 5.
        for (int k = 0; k < n; ++k) {
            const int left = TGradientForm::BandEdge(cap.Width(), n, k);
            const int right = TGradientForm::BandEdge(cap.Width(), n, k + 1);
            for (int x = left; x < right; ++x) {
                // Only the top row is compared because the icon begins one pixel lower and the
                // buttons two. A failure leaves this helper at once, which avoids hundreds of
                // messages, but the calling test goes on.
                ASSERT_EQ(img.pixelColor(cap.Left + x, cap.Top), Q(f->GradientTable(row, k)))
                    << "band " << k << " column " << x;
            }
        }
    }

    std::unique_ptr<TApplication> app_;
};

TEST_F(GradientFormTest, TableRunsFromBlackToTheCaptionColour) {
    auto* f = MakeForm();
    // With n colours, entry k is the caption channel times k / (n - 1), rounded. Here a step is
    // 128 / 63, about 2.03, so entry 31 is 62.98 and becomes 63.
    ASSERT_EQ(f->GradientColors(), 64);
    EXPECT_EQ(f->GradientTable(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(f->GradientTable(1, 1), RGB(0, 0, 2));    // 2.03
    EXPECT_EQ(f->GradientTable(1, 31), RGB(0, 0, 63));  // 62.98
    EXPECT_EQ(f->GradientTable(1, 32), RGB(0, 0, 65));  // 65.02
    EXPECT_EQ(f->GradientTable(1, 62), RGB(0, 0, 126)); // 125.97
    EXPECT_EQ(f->GradientTable(1, 63), kActive);
    EXPECT_EQ(f->GradientTable(0, 63), kInactive);
    EXPECT_EQ(f->GradientTable(0, 21), RGB(43, 43, 43)); // 42.67

    // Exact halves go to the even neighbour: steps 0.5, 1.5 and 2.5 with 9 colours.
    SetSysColors({{COLOR_ACTIVECAPTION, RGB(4, 12, 20)}});
    // Nine colours divide by 8, so the channels 4, 12 and 20 step by 0.5, 1.5 and 2.5. Entry 3 is
    // then 1.5, 4.5 and 7.5, which round to 2, 4 and 8.
    f->SetGradientColors(9);
    EXPECT_EQ(f->GradientTable(1, 1), RGB(0, 2, 2));
    EXPECT_EQ(f->GradientTable(1, 3), RGB(2, 4, 8));
    EXPECT_EQ(f->GradientTable(1, 5), RGB(2, 8, 12));
    EXPECT_EQ(f->GradientTable(1, 8), RGB(4, 12, 20));
}

TEST_F(GradientFormTest, GradientColorsTakesEightTo256Only) {
    auto* f = MakeForm();
    // Taken from the 64-colour table: 128 / 63 * 40 is 81.27, stored as 81.
    const TColor above = f->GradientTable(1, 40);
    // The rows run in order on one form, and a refused value leaves the last accepted one: 0 after
    // 255 still reads 255, whereas 7 at the start leaves 64.
    struct Case {
        int value, expected;
    } cases[] = {{7, 64}, {257, 64}, {-1, 64}, {8, 8}, {256, 256}, {255, 255}, {0, 255}};
    for (const Case& c : cases) {
        f->SetGradientColors(c.value);
        EXPECT_EQ(f->GradientColors(), c.expected) << c.value;
    }
    f->SetGradientColors(8);
    // The last entry in use holds the full caption colour, however few colours there are.
    EXPECT_EQ(f->GradientTable(1, 7), kActive);
    // Entries from the count on keep what they last held (the 255-colour table's).
    EXPECT_NE(f->GradientTable(1, 40), above);
    // For 255 colours, 128 / 254 * 40 is 20.16, so the stale entry holds 20. In the default
    // rounding mode nearbyint sends halves to the even neighbour, like the table does.
    EXPECT_EQ(f->GradientTable(1, 40),
              RGB(0, 0, static_cast<unsigned>(std::nearbyint(128.0 / 254 * 40))));
    // A new value repaints the frame with its bands.
    f->Grab();
    f->SetGradientColors(16);
    // The setter only requests the repaint; the grab on the next line carries it out.
    EXPECT_TRUE(f->FramePending());
    ExpectBands(f, f->Grab(), 0); // the form is not the active window
    // The same value does nothing.
    f->Grab();
    f->SetGradientColors(16);
    EXPECT_FALSE(f->FramePending());
}

TEST_F(GradientFormTest, CaptionRectPerBorderStyle) {
    auto* f = MakeForm(400, 300);
    // For a 400 by 300 window the caption is inset by 4 pixels with a sizing border and by 3 with
    // a fixed one. It is 18 pixels high, or 14 for the two tool styles, and empty without a
    // border.
    struct Case {
        TBorderStyle style;
        TRect rect;
    } cases[] = {
        {bsSizeable, {4, 4, 396, 22}},    {bsSingle, {3, 3, 397, 21}},
        {bsDialog, {3, 3, 397, 21}},      {bsToolWindow, {3, 3, 397, 17}},
        {bsSizeToolWin, {4, 4, 396, 18}}, {bsNone, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Changed on a form already shown, so the rectangle has to follow the current style rather
        // than the one at creation.
        f->SetBorderStyle(c.style);
        EXPECT_EQ(f->GetCaptionRect(), c.rect) << c.style;
    }
}

TEST_F(GradientFormTest, BandEdgesOfAThousandPixelCaption) {
    // Edge k is 1000 * k / 64, or 15.625 per band, with halves going to the even neighbour: k = 12
    // gives 187.5 and so 188, k = 20 gives 312.5 and so 312.
    struct Case {
        int k, edge;
    } cases[] = {{0, 0},    {1, 16},   {2, 31},   {3, 47},   {4, 62}, // 62.5: even
                 {12, 188}, {20, 312}, {28, 438}, {32, 500}, {36, 562}, {63, 984}, {64, 1000}};
    for (const Case& c : cases) {
        EXPECT_EQ(TGradientForm::BandEdge(1000, 64, c.k), c.edge) << c.k;
    }
    // Narrower than the band count: some bands are empty, the rest still tile exactly.
    int empty = 0;
    // Across 30 pixels the edges advance by less than half a pixel per band, so a band is 0 or 1
    // pixel wide: 30 bands get a pixel and the other 34 are empty.
    for (int k = 0; k < 64; ++k) {
        const int w = TGradientForm::BandEdge(30, 64, k + 1) - TGradientForm::BandEdge(30, 64, k);
        EXPECT_GE(w, 0);
        empty += w == 0 ? 1 : 0;
    }
    EXPECT_EQ(empty, 34);
    // The last edge equals the width, so the rightmost column is not left unpainted.
    EXPECT_EQ(TGradientForm::BandEdge(30, 64, 64), 30);
}

TEST_F(GradientFormTest, PaintsBandsTextAndButtons) {
    auto* f = MakeForm(1008, 300); // a 1000-pixel caption
    ASSERT_EQ(f->GetCaptionRect().Width(), 1000);
    const TRect cap = f->Paint(true);
    EXPECT_EQ(cap, f->GetCaptionRect());
    QImage img = f->Grab();
    ExpectBands(f, img, 1);

    // White caption text after the icon.
    int white = 0;
    for (int y = cap.Top; y < cap.Bottom; ++y) {
        // The search starts beyond the icon, which covers 16 pixels from Left + 1. Glyph shapes
        // vary with the font, so the test asks for a minimum number of white pixels, not an exact
        // one.
        for (int x = cap.Left + 20; x < cap.Left + 150; ++x) {
            white += img.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);

    // The close button: a raised 3D box with a black cross.
    const TRect close = f->CaptionButtonRects().Close;
    EXPECT_EQ(close.Width(), 16);
    // The caption's 18 pixels less a margin of 2 above and below.
    EXPECT_EQ(close.Height(), 14);
    // The raised edge has two layers: light outside and highlight inside at the top left, dark
    // shadow outside and plain shadow inside at the bottom right.
    EXPECT_EQ(img.pixelColor(close.Left, close.Top), GetSysQColor(COLOR_3DLIGHT));
    EXPECT_EQ(img.pixelColor(close.Left + 1, close.Top + 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(img.pixelColor(close.Right - 1, close.Bottom - 1), GetSysQColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(img.pixelColor(close.Right - 2, close.Bottom - 2), GetSysQColor(COLOR_BTNSHADOW));
    EXPECT_EQ(img.pixelColor(close.Left + 3, close.Top + 7), GetSysQColor(COLOR_BTNFACE));
    // This point and (7, 6) below lie on one diagonal, so together they show a stroke of the cross
    // and not a stray dot.
    EXPECT_EQ(img.pixelColor(close.Left + 4, close.Top + 3), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(close.Left + 7, close.Top + 6), QColor(0, 0, 0));
    // The gap of two pixels between the close and maximise buttons shows the bands.
    const TRect max = f->CaptionButtonRects().Maximize;
    EXPECT_EQ(close.Left - max.Right, 2);
    // These two buttons touch, unlike the close button, which stands apart.
    EXPECT_EQ(f->CaptionButtonRects().Minimize.Right, max.Left);
    // Both pixels share the first column of the gap, one at button height and one on the top row;
    // they match only if no button paints over the gap.
    EXPECT_EQ(img.pixelColor(max.Right, close.Top + 5), img.pixelColor(max.Right, cap.Top));

    // Inactive: the inactive bands, the text still white.
    f->Paint(false);
    img = f->Grab();
    ExpectBands(f, img, 0);
}

TEST_F(GradientFormTest, MaximiseFaceRestoreFaceAndDisabledButtons) {
    auto* f = MakeForm();
    const TRect max = f->CaptionButtonRects().Maximize;
    const TRect min = f->CaptionButtonRects().Minimize;
    // The maximise glyph's thick top edge starts at the glyph's left; the restore glyph's
    // back window starts three pixels further right.
    const QPoint glyphTopLeft(max.Left + 3, max.Top + 2);
    f->Paint(true);
    EXPECT_EQ(f->Grab().pixelColor(glyphTopLeft), QColor(0, 0, 0));
    f->SetWindowState(wsMaximized);
    f->Paint(true);
    QImage img = f->Grab();
    // Read again because the maximised window has another size, which moves the buttons.
    const TRect maxNow = f->CaptionButtonRects().Maximize;
    // Where the maximise glyph began there is now plain button face, and black starts three pixels
    // further right.
    EXPECT_EQ(img.pixelColor(maxNow.Left + 3, maxNow.Top + 2), GetSysQColor(COLOR_BTNFACE));
    EXPECT_EQ(img.pixelColor(maxNow.Left + 6, maxNow.Top + 2), QColor(0, 0, 0));
    f->SetWindowState(wsNormal);

    // Not allowed: drawn all the same, greyed over a white shadow.
    const QPoint bar(min.Left + 4, min.Top + 9);
    // Grabbed without a Paint call, so the return to normal size must itself have left the buttons
    // drawn.
    EXPECT_EQ(f->Grab().pixelColor(bar), QColor(0, 0, 0));
    // Leaves out biMinimize, so only the minimise button should turn grey.
    f->SetBorderIcons({biSystemMenu, biMaximize});
    f->Paint(true);
    img = f->Grab();
    EXPECT_EQ(img.pixelColor(bar), GetSysQColor(COLOR_GRAYTEXT));
    // This point lies just past the grey bar's lower right corner, where only the shifted white
    // copy shows.
    EXPECT_EQ(img.pixelColor(bar + QPoint(6, 2)), GetSysQColor(COLOR_BTNHIGHLIGHT));
    // The maximise glyph stays black: greying goes by button, not for the whole group.
    EXPECT_EQ(img.pixelColor(glyphTopLeft), QColor(0, 0, 0));

    // No system menu: no close button and no icon, the other two still there.
    f->SetBorderIcons({biMinimize, biMaximize});
    f->Paint(true);
    img = f->Grab();
    const TRect cap = f->GetCaptionRect();
    // Buttons begin 2 pixels below the caption's top, so Top + 4 is the glyph's second row, the
    // same corner as glyphTopLeft.
    EXPECT_EQ(img.pixelColor(f->CaptionButtonRects().Maximize.Left + 3, cap.Top + 4),
              QColor(0, 0, 0));
    // Without a close button this spot near the right end must not show button face.
    EXPECT_NE(img.pixelColor(cap.Right - 4, cap.Top + 7), GetSysQColor(COLOR_BTNFACE));
    // The icon's corner would be here; without the icon the first band shows through.
    EXPECT_EQ(img.pixelColor(cap.Left + 1, cap.Top + 1), Q(f->GradientTable(1, 0)));
}

TEST_F(GradientFormTest, ToolWindowAndDialogButtons) {
    auto* tool = MakeForm(400, 200, bsToolWindow);
    tool->Paint(true);
    QImage img = tool->Grab();
    const TRect cap = tool->GetCaptionRect();
    EXPECT_EQ(cap.Height(), 14);
    // Worked out by hand from the caption: margins of 2 leave a box 12 wide and 10 high, smaller
    // than the 16 by 14 one of a normal caption.
    const TRect close{cap.Right - 14, cap.Top + 2, cap.Right - 2, cap.Bottom - 2};
    EXPECT_EQ(img.pixelColor(close.Left, close.Top), GetSysQColor(COLOR_3DLIGHT));
    EXPECT_EQ(img.pixelColor(close.Right - 1, close.Bottom - 1), GetSysQColor(COLOR_3DDKSHADOW));
    // Only the close button: where a maximise box would be, the bands show.
    EXPECT_NE(img.pixelColor(close.Left - 8, close.Top + 4), GetSysQColor(COLOR_BTNFACE));

    auto* dialog = MakeForm(400, 200, bsDialog);
    dialog->Paint(true);
    img = dialog->Grab();
    const TRect dcap = dialog->GetCaptionRect();
    const int h = dcap.Height() - 4;
    // The box height h is 14 and a button is h + 2 = 16 wide. From the right come a margin of 2,
    // the close button and a gap of 2, so the help box ends 20 pixels in and starts 36 pixels in.
    const TRect helpBox{dcap.Right - 2 - 2 * h - 6, dcap.Top + 2, dcap.Right - 2 - h - 4,
                        dcap.Bottom - 2};
    // A dialog shows no help button until biHelp is among its border icons, which the second half
    // of the test adds.
    EXPECT_NE(img.pixelColor(helpBox.Left + 1, helpBox.Top + 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
    // No icon on a dialog: its place shows the bands.
    EXPECT_EQ(img.pixelColor(dcap.Left + 1, dcap.Top + 1), Q(dialog->GradientTable(1, 0)));

    dialog->SetBorderIcons({biSystemMenu, biHelp});
    dialog->Paint(true);
    img = dialog->Grab();
    EXPECT_EQ(img.pixelColor(helpBox.Left + 1, helpBox.Top + 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
    // The question mark's dot.
    int black = 0;
    for (int y = helpBox.Top + 2; y < helpBox.Bottom - 2; ++y) {
        // Stays two pixels inside the box so that dark lines of its 3D edge are not counted as
        // part of the glyph.
        for (int x = helpBox.Left + 2; x < helpBox.Right - 2; ++x) {
            black += img.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(black, 10);
}

TEST_F(GradientFormTest, IconIsTheFormsTheApplicationsOrTheStockOne) {
    auto* f = MakeForm();
    const TRect cap = f->GetCaptionRect();
    // The icon is 16 pixels square and sits one pixel in from the caption's corner, so its middle
    // is 8 further on.
    const QPoint centre(cap.Left + 1 + 8, cap.Top + 1 + 8);
    // The stock icon: a window with a blue title bar.
    f->Paint(true);
    // Row 12 of the icon lies below its blue title bar, in the white body of the window.
    EXPECT_EQ(f->Grab().pixelColor(cap.Left + 1 + 8, cap.Top + 1 + 12), QColor(255, 255, 255));

    QImage half(32, 32, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so it has let go of the
    // image before the image is converted.
    QPainter(&half).fillRect(0, 0, 32, 16, Qt::red);
    Application->SetIcon(QIcon(QPixmap::fromImage(half)));
    f->Paint(true);
    QImage img = f->Grab();
    // Scaled from 32 to 16 pixels, the red half fills icon rows 0 to 7. Top + 3 is row 2 and red,
    // while Top + 14 is row 13 in the transparent half and shows the black first band.
    EXPECT_EQ(img.pixelColor(centre.x(), cap.Top + 3), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(centre.x(), cap.Top + 14), QColor(0, 0, 0)); // transparent: black

    QPixmap green(32, 32);
    green.fill(Qt::green);
    // The application's red icon is still set, so green proves that the form's own icon takes
    // precedence.
    f->SetIcon(QIcon(green));
    f->Paint(true);
    EXPECT_EQ(f->Grab().pixelColor(centre), QColor(0, 255, 0));
    Application->SetIcon(QIcon());
}

TEST_F(GradientFormTest, ActivationPaintsTheGradientOrTheFlatCaption) {
    auto* f = MakeForm();
    const TRect cap = f->GetCaptionRect();
    // By Windows convention a nonzero answer lets the change of activation go ahead; answering 0
    // to a deactivation would hold it back.
    EXPECT_EQ(f->Perform(WM_NCACTIVATE, 1, 0), 1);
    ExpectBands(f, f->Grab(), 1);

    // Losing the activation without GradientOnInactive: the platform's flat caption.
    ASSERT_FALSE(f->GradientOnInactive());
    EXPECT_EQ(f->Perform(WM_NCACTIVATE, 0, 0), 1);
    QImage img = f->Grab();
    EXPECT_EQ(img.pixelColor(cap.Left, cap.Top), Q(kInactive));
    // Two columns 200 pixels apart have the same colour, which rules out a gradient; its first
    // band would be black at the left.
    EXPECT_EQ(img.pixelColor(cap.Left + 200, cap.Top), Q(kInactive));

    f->SetGradientOnInactive(true);
    // Sends the same message as above, so only the property accounts for the bands now.
    f->Perform(WM_NCACTIVATE, 0, 0);
    ExpectBands(f, f->Grab(), 0);
}

TEST_F(GradientFormTest, FramePaintKeepsTheCaptionOutOfTheDefaultPainting) {
    auto* f = MakeForm();
    f->Perform(WM_NCACTIVATE, 0, 0); // flat inactive caption
    // Every frame repaint paints the gradient, whatever GradientOnInactive holds.
    const TRect wr = f->WindowRect();
    // The region is in screen coordinates and travels as a pointer inside the message parameter.
    // The handler edits this very object, which is why it is compared again after the call.
    QRegion update(wr.ToQRect());
    f->Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&update), 0);
    const QImage img = f->Grab();
    // Row 0, because the form was last told that it is inactive.
    ExpectBands(f, img, 0);
    // These frame pixels belong to the default painting and show that it still ran for everything
    // outside the caption.
    EXPECT_EQ(img.pixelColor(0, 0), GetSysQColor(COLOR_3DLIGHT));
    EXPECT_EQ(img.pixelColor(1, 1), GetSysQColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(img.pixelColor(399, 299), GetSysQColor(COLOR_3DDKSHADOW));
    // The region handed on to the default painting lacks the caption.
    TRect cap = f->GetCaptionRect();
    // The caption rectangle is relative to the window but the region to the screen, so (4, 4)
    // moves to (54, 64) for a window at (50, 60).
    cap.Offset(wr.Left, wr.Top);
    EXPECT_EQ(update, QRegion(wr.ToQRect()).subtracted(QRegion(cap.ToQRect())));

    // The whole window (1) works the same way.
    f->Perform(WM_NCACTIVATE, 0, 0);
    // Here 1 is a marker for the whole window and must not be followed as a pointer. The flat
    // caption painted just before ensures that any bands come from this message.
    f->Perform(WM_NCPAINT, 1, 0);
    ExpectBands(f, f->Grab(), 0);
}

TEST_F(GradientFormTest, SizePaintsTheCaptionForRestoredAndMaximised) {
    auto* f = MakeForm();
    const TRect cap = f->GetCaptionRect();
    auto scribble = [&] {
        // The device context is closed when the lambda returns, before the size message makes the
        // form paint.
        TForm::TWindowDC dc(*f);
        dc.Canvas().FillRect(cap, RGB(255, 0, 0));
    };
    for (unsigned type : {SIZE_RESTORED, SIZE_MAXIMIZED}) {
        scribble();
        f->Perform(WM_SIZE, type, 0);
        // Band 0 is black, so red here would mean that the message did not repaint the caption.
        EXPECT_EQ(f->Grab().pixelColor(cap.Left, cap.Top), QColor(0, 0, 0)) << type;
    }
    scribble();
    f->Perform(WM_SIZE, SIZE_MINIMIZED, 0);
    // A minimised window has no caption to paint, so the red must survive.
    EXPECT_EQ(f->Grab().pixelColor(cap.Left, cap.Top), QColor(255, 0, 0));
}

TEST_F(GradientFormTest, SysColorChangeRebuildsTheTable) {
    auto* f = MakeForm();
    SetSysColors({{COLOR_ACTIVECAPTION, RGB(200, 100, 0)}});
    // Nothing is called on the form in between: changing the system colours must reach it and
    // rebuild the table.
    EXPECT_EQ(f->GradientTable(1, 63), RGB(200, 100, 0));
    // 200 * 32 / 63 is 101.59 and 100 * 32 / 63 is 50.79, hence 102 and 51.
    EXPECT_EQ(f->GradientTable(1, 32), RGB(102, 51, 0));
}

TEST_F(GradientFormTest, BorderCursors) {
    auto* f = MakeForm();
    struct Case {
        int hit;
        Qt::CursorShape shape;
    } cases[] = {
        {HTLEFT, Qt::SizeHorCursor},       {HTRIGHT, Qt::SizeHorCursor},
        {HTTOP, Qt::SizeVerCursor},        {HTBOTTOM, Qt::SizeVerCursor},
        {HTTOPLEFT, Qt::SizeFDiagCursor},  {HTBOTTOMRIGHT, Qt::SizeFDiagCursor},
        {HTTOPRIGHT, Qt::SizeBDiagCursor}, {HTBOTTOMLEFT, Qt::SizeBDiagCursor},
        {HTCAPTION, Qt::ArrowCursor},      {HTCLIENT, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        // The low word carries the hit-test code and the high word the mouse message that led to
        // the request.
        const LRESULT r = f->Perform(WM_SETCURSOR, 0,
                                     MakeLParam(static_cast<unsigned short>(c.hit), WM_MOUSEMOVE));
        // Nonzero tells Windows-style callers that the cursor has been set and needs no further
        // handling.
        EXPECT_EQ(r, 1) << c.hit;
        EXPECT_EQ(f->Widget()->cursor().shape(), c.shape) << c.hit;
    }
}

TEST_F(GradientFormTest, GradientOnInactiveRepaintsOnlyAnInactiveForm) {
    auto* f = MakeForm();
    f->Widget()->activateWindow();
    // Activation arrives through the event loop, so the test waits for it, and stops if it fails
    // because the rest depends on which form is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Active(); }));
    // Clears any repaint still pending from the activation, so that the next check sees only what
    // the setter asks for.
    f->Grab();
    f->SetGradientOnInactive(true);
    EXPECT_FALSE(f->FramePending());

    auto* other = MakeForm();
    other->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->Active(); }));
    f->Grab();
    // The second form has taken the activation, so this one now shows its inactive caption and the
    // change has to become visible.
    f->SetGradientOnInactive(false);
    EXPECT_TRUE(f->FramePending());
}

TEST_F(GradientFormTest, BareDesignAndConstructionOrder) {
    struct Probe : TestGradientForm {
        using TestGradientForm::TestGradientForm;
        int colorsAtCreate = 0;
        // Starts at 1 so that the 0 expected later proves that the handler ran and read an entry
        // not yet filled.
        TColor tableAtCreate = 1;
        void Design() override {
            // Runs the inherited design first, because the name, caption, bounds and font checked
            // below come from it.
            TestGradientForm::Design();
            OnCreate = [this](TObject*) {
                colorsAtCreate = GradientColors();
                tableAtCreate = GradientTable(1, 63);
            };
        }
    };
    auto* f = CreateForm<Probe>(Application);
    EXPECT_EQ(f->Name(), "GradientForm");
    EXPECT_EQ(f->Caption(), "GradientForm");
    EXPECT_EQ(f->BoundsRect(), QRect(372, 254, 435, 293));
    EXPECT_EQ(f->Font().pointSize(), 8);
    // Compared with whatever family DesignFont picks, since the named font may be missing on the
    // machine.
    EXPECT_EQ(f->Font().family(), DesignFont("MS Sans Serif", -11).family());
    EXPECT_EQ(f->colorsAtCreate, 64);
    EXPECT_EQ(f->tableAtCreate, 0u) << "the table is built after the creation event";
    // By the time CreateForm returns the table is filled, so only code in the creation event meets
    // it empty.
    EXPECT_EQ(f->GradientTable(1, 63), kActive);
    EXPECT_FALSE(f->GradientOnInactive());
    ASSERT_TRUE(f->CaptionFont().has_value());
    EXPECT_TRUE(f->CaptionFont()->bold());
}

TEST_F(GradientFormTest, CaptionFontIsMadeOnceAndMayBeMissing) {
    struct Tool : TestGradientForm {
        using TestGradientForm::TestGradientForm;
        // Sets the style during design, before the caption font is chosen, so the form gets the
        // small one.
        void Design() override { SetBorderStyle(bsToolWindow); }
    };
    TNonClientMetrics ncm;
    ASSERT_TRUE(GetNonClientMetrics(ncm));
    auto* tool = CreateForm<Tool>(Application);
    ASSERT_TRUE(tool->CaptionFont().has_value());
    EXPECT_EQ(*tool->CaptionFont(), ncm.SmCaptionFont);
    tool->SetBorderStyle(bsSizeable);
    // The style is now an ordinary one, yet the font stays the small one: it is not chosen again
    // on a style change.
    EXPECT_EQ(*tool->CaptionFont(), ncm.SmCaptionFont);

    // Plays a system that cannot report its metrics; TearDown switches them on again.
    SetNonClientMetricsAvailable(false);
    auto* plain = CreateForm<TestGradientForm>(Application);
    EXPECT_FALSE(plain->CaptionFont().has_value());
    plain->SetBounds(0, 0, 400, 300);
    plain->Show();
    plain->Paint(true);
    // The text is drawn all the same, in the surface's default font.
    const QImage img = plain->Grab();
    const TRect cap = plain->GetCaptionRect();
    int white = 0;
    for (int y = cap.Top; y < cap.Bottom; ++y) {
        for (int x = cap.Left + 20; x < cap.Left + 150; ++x) {
            white += img.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
        }
    }
    // A lower minimum than for the normal caption font, because the fallback font may draw thinner
    // or smaller letters.
    EXPECT_GT(white, 10);
}

} // namespace
