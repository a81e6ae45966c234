/*
 * Drives labels through their setters and compares the result with Qt's side: bounds against font
 * metrics, and colours, wrapping and alignment against the inner QLabel. The fixture's Add makes
 * each label inside a shared host, and tests that paint, click or query accessibility call
 * ShowHost first. Setter order matters in the sizing tests, because switching AutoSize on fits at
 * once, using the bounds, wrapping and alignment already in force.
 */
#include "platform/vcl/Labels.h"

#include "platform/vcl/Application.h"
#include "tests/support/ControlHost.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// Records the presses that reach the handler, then does the label's own handling.
class RecordingLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
    // The message is stored before the base handler runs, so the copy shows it as it arrived. The
    // base call must stay, or the label's own press handling would be bypassed in the click test.
    void WMLButtonDown(TMessage& Message) override {
        presses.push_back(Message);
        TCustomLabel::WMLButtonDown(Message);
    }
    std::vector<TMessage> presses;
};

class LabelsTest : public test::TControlHostTest {};

TEST_F(LabelsTest, AutoSizeFollowsTextAndFont) {
    auto* label = Add<TLabel>(10, 20);
    EXPECT_TRUE(label->AutoSize());
    label->SetCaption("Find files not accessed for");
    const QFontMetrics fm(label->Font());
    // The 10000-pixel square leaves the text unconstrained, and without a wrap flag it stays on
    // one line, so this is its natural size.
    const QRect text = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                       "Find files not accessed for");
    EXPECT_EQ(label->Width(), text.width());
    EXPECT_EQ(label->Height(), text.height());
    EXPECT_EQ(label->Left(), 10);
    EXPECT_EQ(label->Top(), 20);
    EXPECT_EQ(label->LabelWidget()->text(), "Find files not accessed for");

    const int narrow = label->Width();
    QFont big = label->Font();
    big.setPixelSize(30);
    label->SetFont(big);
    EXPECT_GT(label->Width(), narrow);
    EXPECT_GE(label->Height(), 30);

    // An empty caption keeps the height of one line.
    label->SetCaption("");
    EXPECT_EQ(label->Height(), QFontMetrics(big).height());
}

TEST_F(LabelsTest, FixedSizeWhenAutoSizeOff) {
    auto* label = Add<TLabel>(8, 104);
    label->SetAutoSize(false);
    // AutoSize has to be off before this, or the next caption change would replace 257 by 13 with
    // the text's own size.
    label->SetBounds(8, 104, 257, 13);
    label->SetCaption("A caption far longer than the two hundred and fifty-seven pixels allow");
    EXPECT_EQ(label->Width(), 257);
    EXPECT_EQ(label->Height(), 13);
    // Switching AutoSize back on fits at once.
    label->SetAutoSize(true);
    EXPECT_GT(label->Width(), 257);
}

TEST_F(LabelsTest, WordWrapKeepsWidthAndGrowsHeight) {
    auto* label = Add<TLabel>(8, 120);
    label->SetAutoSize(false);
    label->SetBounds(8, 120, 120, 13);
    label->SetWordWrap(true);
    EXPECT_TRUE(label->LabelWidget()->wordWrap());
    label->SetCaption("This program may be copied and given away freely, but not sold.");
    // Switched on last, so that the fit finds the 120-pixel width and wrapping in place and has
    // only the height left to change.
    label->SetAutoSize(true);
    EXPECT_EQ(label->Width(), 120);
    // Means at least two full lines: with a line height of 15 the label must be taller than 29.
    EXPECT_GT(label->Height(), 2 * QFontMetrics(label->Font()).height() - 1);
}

TEST_F(LabelsTest, RightJustifiedAutoSizeKeepsRightEdge) {
    auto* label = Add<TLabel>(0, 0);
    label->SetAutoSize(false);
    // Puts the right edge at 100 + 100 = 200. Fitting to "x" must then move Left as well as shrink
    // Width: a 7-pixel text would end up at Left 193.
    label->SetBounds(100, 0, 100, 13);
    label->SetAlignment(TAlignment::taRightJustify);
    EXPECT_TRUE(label->LabelWidget()->alignment() & Qt::AlignRight);
    label->SetCaption("x");
    label->SetAutoSize(true);
    EXPECT_EQ(label->Left() + label->Width(), 200);
    label->SetAlignment(TAlignment::taCenter);
    EXPECT_TRUE(label->LabelWidget()->alignment() & Qt::AlignHCenter);
}

TEST_F(LabelsTest, TransparencyAndColours) {
    auto* label = Add<TLabel>(0, 0);
    EXPECT_FALSE(label->Transparent());
    EXPECT_TRUE(label->LabelWidget()->autoFillBackground());
    label->SetTransparent(true);
    EXPECT_FALSE(label->LabelWidget()->autoFillBackground());

    label->SetFontColor(QColor(255, 0, 0));
    EXPECT_EQ(label->LabelWidget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // An invalid colour withdraws the label's own one, so the host's text colour shows through
    // again.
    label->SetFontColor(QColor());
    EXPECT_EQ(label->LabelWidget()->palette().color(QPalette::WindowText),
              host_->Widget()->palette().color(QPalette::WindowText));
}

TEST_F(LabelsTest, PaintsItsTextInTheFontColour) {
    auto* label = Add<TLabel>(0, 0);
    QFont f = label->Font();
    f.setPixelSize(24);
    f.setBold(true);
    label->SetFont(f);
    label->SetFontColor(QColor(0, 0, 255));
    label->SetCaption("WWW");
    ShowHost();
    const QImage shot = label->Widget()->grab().toImage();
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Near-pure blue only: the blended pixels at glyph edges are not counted, and a
            // background in the host's colours adds nothing.
            blue += (c.blue() > 200 && c.red() < 60 && c.green() < 60) ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20);
}

TEST_F(LabelsTest, AccessibilityReadsTheCaption) {
    auto* label = Add<TLabel>(0, 0);
    label->SetCaption("Memory in Use:");
    ShowHost();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label->Widget());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Memory in Use:");
}

TEST_F(LabelsTest, PressReachesHandlerAndReleaseOverLabelClicks) {
    auto* label = Add<RecordingLabel>(10, 10);
    label->SetCaption("Click me");
    int clicks = 0;
    label->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, label);
        ++clicks;
    };
    ShowHost();
    QWidget* w = label->Widget();

    QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
    ASSERT_EQ(label->presses.size(), 1u);
    EXPECT_EQ(label->presses[0].Msg, WM_LBUTTONDOWN);
    // x travels in the low word and y in the high one, so (3, 4) arrives as 4 * 65536 + 3 =
    // 262147. Unequal coordinates would expose a swap.
    EXPECT_EQ(LoWord(label->presses[0].LParam), 3);
    EXPECT_EQ(HiWord(label->presses[0].LParam), 4);
    EXPECT_EQ(label->presses[0].WParam, TCustomLabel::MK_LBUTTON | TCustomLabel::MK_SHIFT);
    EXPECT_EQ(clicks, 0); // the click waits for the release
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    EXPECT_EQ(clicks, 1);

    // Released away from the label: no click.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    // The release is sent to the same widget but lies 20 pixels past its right edge, so the
    // position alone decides against a click.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() + 20, 4));
    EXPECT_EQ(clicks, 1);

    // Other buttons neither reach the left-button handler nor click.
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    QTest::mouseClick(w, Qt::MiddleButton, Qt::NoModifier, QPoint(3, 4));
    EXPECT_EQ(label->presses.size(), 2u);
    EXPECT_EQ(clicks, 1);
}

} // namespace
