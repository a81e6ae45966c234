/*
 * Checks panels, bevels and images by drawing them and reading single pixels back. The fixture
 * supplies the host for the controls and turns palette roles into the colours expected on screen.
 * The panel and bevel tests walk a table of cases on one control, so the properties are set again
 * for each row and nothing is recreated. The image test instead builds on its own earlier steps,
 * and their order matters.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Application.h"
#include "tests/support/ControlHost.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

class ExtCtrlsTest : public test::TControlHostTest {
protected:
    static QImage Render(TControl* c) { return c->Widget()->grab().toImage(); }
    // Colours as painted (8 bits a channel); an invalid colour stands for "not drawn".
    static QColor Light(TControl* c) {
        return Painted(c->Widget()->palette().color(QPalette::Light));
    }
    static QColor Dark(TControl* c) {
        return Painted(c->Widget()->palette().color(QPalette::Dark));
    }
    // Going through 8-bit RGBA drops the extra precision of QColor's 16-bit channels, so a palette
    // colour can equal a pixel read from an image. An invalid colour is passed through, because
    // its rgba() is opaque black and would come back as a valid colour.
    static QColor Painted(const QColor& c) { return c.isValid() ? QColor::fromRgba(c.rgba()) : c; }
};

TEST_F(ExtCtrlsTest, PanelBevelsAndCaption) {
    auto* panel = Add<TPanel>();
    panel->SetBounds(0, 0, 40, 30);
    const QColor face =
        Painted(panel->Widget()->palette().color(panel->Widget()->backgroundRole()));
    struct Case {
        TPanelBevel outer, inner;
        QColor outerTopLeft, outerBottomRight, innerTopLeft;
    };
    // Each bevel is one pixel wide, so with both set the inner one shows at (1, 1). In the last
    // row there is no outer bevel: the inner one moves out to (0, 0), and (1, 1) is already face.
    const Case cases[] = {
        {TPanelBevel::bvRaised, TPanelBevel::bvNone, Light(panel), Dark(panel), face},
        {TPanelBevel::bvLowered, TPanelBevel::bvNone, Dark(panel), Light(panel), face},
        {TPanelBevel::bvNone, TPanelBevel::bvNone, face, face, face},
        {TPanelBevel::bvRaised, TPanelBevel::bvLowered, Light(panel), Dark(panel), Dark(panel)},
        {TPanelBevel::bvNone, TPanelBevel::bvRaised, Light(panel), Dark(panel), face},
    };
    for (const Case& c : cases) {
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        const QImage img = Render(panel);
        // Outer value times ten plus inner value, so a failure names its row.
        SCOPED_TRACE(static_cast<int>(c.outer) * 10 + static_cast<int>(c.inner));
        EXPECT_EQ(Painted(img.pixelColor(0, 0)), c.outerTopLeft);
        EXPECT_EQ(Painted(img.pixelColor(39, 29)), c.outerBottomRight);
        EXPECT_EQ(Painted(img.pixelColor(1, 1)), c.innerTopLeft);
        EXPECT_EQ(Painted(img.pixelColor(20, 15)), face);
    }

    panel->SetCaption("Ready");
    const QImage withText = Render(panel);
    int textPixels = 0;
    for (int x = 0; x < 40; ++x) {
        textPixels += Painted(withText.pixelColor(x, 15)) != face ? 1 : 0;
    }
    EXPECT_GT(textPixels, 0);
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(panel->Widget());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->text(QAccessible::Name), "Ready");
}

TEST_F(ExtCtrlsTest, BevelShapes) {
    auto* bevel = Add<TBevel>();
    EXPECT_EQ(bevel->Width(), 50);
    // With 20 by 10 pixels the last column is 19 and the last row is 9, which the probes below
    // rely on.
    bevel->SetBounds(0, 0, 20, 10);
    const QColor d = Dark(bevel), l = Light(bevel);
    // Pixels probed: top edge, second row, bottom edge, left edge, right edge, middle.
    struct Case {
        TBevelShape shape;
        TBevelStyle style;
        QColor top, second, bottom, left, right;
    };
    const QColor none; // not drawn
    // A lowered line is dark with light below it, and raised swaps the two. A lowered box is dark
    // at the top and left and light at the bottom and right, and its second row stays empty in the
    // middle.
    const Case cases[] = {
        {TBevelShape::bsTopLine, TBevelStyle::bsLowered, d, l, none, none, none},
        {TBevelShape::bsTopLine, TBevelStyle::bsRaised, l, d, none, none, none},
        {TBevelShape::bsBottomLine, TBevelStyle::bsLowered, none, none, l, none, none},
        {TBevelShape::bsBox, TBevelStyle::bsLowered, d, none, l, d, l},
        {TBevelShape::bsBox, TBevelStyle::bsRaised, l, none, d, l, d},
        {TBevelShape::bsLeftLine, TBevelStyle::bsLowered, none, none, none, d, none},
        {TBevelShape::bsRightLine, TBevelStyle::bsLowered, none, none, none, none, l},
        {TBevelShape::bsSpacer, TBevelStyle::bsLowered, none, none, none, none, none},
    };
    for (const Case& c : cases) {
        bevel->SetShape(c.shape);
        bevel->SetStyle(c.style);
        SCOPED_TRACE(static_cast<int>(c.shape) * 10 + static_cast<int>(c.style));
        QImage img(20, 10, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out the window background that render() draws by
        // default. What the bevel does not paint therefore keeps alpha 0.
        bevel->Widget()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // Turns an untouched pixel into the invalid colour that the table uses for "not drawn".
        auto at = [&](int x, int y) {
            const QColor px = Painted(img.pixelColor(x, y));
            return px.alpha() == 0 ? QColor() : px;
        };
        EXPECT_EQ(at(10, 0), c.top);
        EXPECT_EQ(at(10, 1), c.second);
        EXPECT_EQ(at(10, 9), c.bottom);
        EXPECT_EQ(at(0, 5), c.left);
        EXPECT_EQ(at(19, 5), c.right);
        EXPECT_EQ(at(10, 5), QColor());
    }
}

TEST_F(ExtCtrlsTest, ImageAutoSizeCenterAndStretch) {
    auto* image = Add<TImage>();
    EXPECT_EQ(image->Width(), 105);
    QPixmap red(10, 6);
    red.fill(Qt::red);
    image->SetPicture(red);
    EXPECT_EQ(image->Width(), 105); // no AutoSize yet
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 10);
    EXPECT_EQ(image->Height(), 6);
    image->SetBounds(5, 7, 50, 50); // AutoSize keeps the picture's size
    EXPECT_EQ(image->BoundsRect(), QRect(5, 7, 10, 6));

    QPixmap icon32(32, 32);
    icon32.fill(Qt::blue);
    QPixmap icon48(48, 48);
    icon48.fill(Qt::green);
    QIcon icon;
    icon.addPixmap(icon48);
    icon.addPixmap(icon32);
    // AutoSize is still on, so the control takes the size of the icon image it chose: 32, although
    // the 48 pixel one was added first.
    image->SetPicture(icon);
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(Render(image).pixelColor(16, 16), QColor(Qt::blue));

    // AutoSize must go off first, or the 40 by 40 bounds would shrink back to the picture.
    image->SetAutoSize(false);
    image->SetBounds(0, 0, 40, 40);
    image->SetPicture(red);
    EXPECT_EQ(Render(image).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_NE(Render(image).pixelColor(20, 20), QColor(Qt::red));
    // Centred, the 10 by 6 picture starts at ((40 - 10) / 2, (40 - 6) / 2) = (15, 17). It covers
    // (20, 20) and no longer (0, 0).
    image->SetCenter(true);
    EXPECT_NE(Render(image).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(Render(image).pixelColor(20, 20), QColor(Qt::red));
    // Center is still on, yet the picture now reaches (1, 38), so Stretch wins over it.
    image->SetStretch(true);
    EXPECT_EQ(Render(image).pixelColor(1, 38), QColor(Qt::red));
}

} // namespace
