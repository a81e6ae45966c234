/*
 * Checks a link label control by driving it with simulated mouse input and by reading back the
 * targets it hands to the shell opener. The fixture installs a recording opener before the test
 * body runs, so a press ends as a string in a list instead of starting a browser. Tests that send
 * input show the host first. The opener slot and the screen's cursor table are shared beyond a
 * single link, which is why several tests spoil or swap them and then look at what a link does.
 */
#include "controls/TZelWebLinkSrc.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/Shell.h"
#include "tests/support/ControlHost.h"
#include "tests/support/ScopedOverride.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// Stands in for the desktop: records every target it is asked to open.
class RecordingOpener : public IShellOpener {
public:
    bool Open(const QString& target) override {
        // Recorded before answering, so an attempt that is told it failed still counts as an
        // attempt.
        targets.push_back(target);
        return answer;
    }
    std::vector<QString> targets;
    bool answer = true;
};

// Member order matters here: opener_ is built before installed_ takes its address and, since
// members are destroyed in reverse, is still alive when installed_ goes away.
class ZelWebLinkTest : public test::TControlHostTest {
protected:
    ZelWebLinkTest() : TControlHostTest({300, 100}) {}
    TZelWebLink* AddLink() {
        auto* link = Add<TZelWebLink>();
        // The label is 257 by 13 pixels, so the simulated presses at (5, 5) land inside it.
        link->SetBounds(16, 36, 257, 13);
        link->SetCaption("Tarnwell Home Page On The Internet");
        return link;
    }
    RecordingOpener opener_;
    const test::TScopedOverride installed_{SetShellOpener, &opener_};
};

TEST_F(ZelWebLinkTest, LooksLikeALink) {
    auto* link = AddLink();
    EXPECT_TRUE(link->Font().underline());
    EXPECT_FALSE(link->Font().bold());
    EXPECT_FALSE(link->Font().italic());
    EXPECT_FALSE(link->ParentFont());
    EXPECT_EQ(link->FontColor(), QColor(0, 0, 255));
    EXPECT_EQ(link->LinkColor(), QColor(0, 0, 255));
    // The palette is what the label paints with, so this catches a colour that is stored but not
    // applied.
    EXPECT_EQ(link->LabelWidget()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link->LinkTo().isEmpty());
    // The cursor property holds an index into the screen's cursor table, not a shape; the next
    // check looks at the shape it resolves to.
    EXPECT_EQ(link->Cursor(), 1);
    EXPECT_EQ(link->Widget()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ZelWebLinkTest, EveryConstructionRegistersCursorOne) {
    // Puts a wrong shape in slot 1 first, so the hand seen afterwards can only come from
    // constructing the link.
    Screen->SetCursors(1, QCursor(Qt::CrossCursor));
    auto* first = AddLink();
    EXPECT_EQ(Screen->Cursors(1).shape(), Qt::PointingHandCursor);
    auto* second = AddLink();
    // Spoils the slot while two links exist: code that registered the cursor just once would leave
    // the cross in place.
    Screen->SetCursors(1, QCursor(Qt::CrossCursor));
    auto* third = AddLink();
    EXPECT_EQ(Screen->Cursors(1).shape(), Qt::PointingHandCursor);
    for (TZelWebLink* l : {first, second, third}) {
        EXPECT_EQ(l->Widget()->cursor().shape(), Qt::PointingHandCursor);
    }
    // Destroying a link leaves the slot registered.
    delete third;
    EXPECT_EQ(Screen->Cursors(1).shape(), Qt::PointingHandCursor);
}

TEST_F(ZelWebLinkTest, LinkColorActsAtOnceAndFontColourLeavesItAlone) {
    auto* link = AddLink();
    ShowHost();
    link->SetLinkColor(QColor(255, 0, 0));
    EXPECT_EQ(link->LinkColor(), QColor(255, 0, 0));
    EXPECT_EQ(link->FontColor(), QColor(255, 0, 0));
    // Repainted at once: a grab without waiting for events shows red text.
    const QImage shot = link->Widget()->grab().toImage();
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y) {
        for (int x = 0; x < shot.width() && !red; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The limits are loose because smoothed glyph edges blend with the background: (230,
            // 60, 60) counts as red, while the initial blue (0, 0, 255) and a neutral grey do not.
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    EXPECT_TRUE(red);

    // The coupling runs one way: the link colour drives the font colour, but a new font colour
    // changes only the text.
    link->SetFontColor(QColor(0, 128, 0));
    EXPECT_EQ(link->LinkColor(), QColor(255, 0, 0));
    EXPECT_EQ(link->LabelWidget()->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // No comparison with the old value: the same colour assigned again takes over the font.
    link->SetLinkColor(QColor(255, 0, 0));
    EXPECT_EQ(link->FontColor(), QColor(255, 0, 0));
}

TEST_F(ZelWebLinkTest, AStoredFontReplacesTheConstructorsFont) {
    auto* link = AddLink();
    QFont stored = link->Font();
    stored.setUnderline(false);
    stored.setPixelSize(20);
    link->SetFont(stored);
    EXPECT_FALSE(link->Font().underline());
    EXPECT_EQ(link->Font().pixelSize(), 20);
    // A QFont carries no colour, so swapping the font must leave the link colour as it was.
    EXPECT_EQ(link->LinkColor(), QColor(0, 0, 255));
}

TEST_F(ZelWebLinkTest, OpensOnThePressWithTheLeftButtonOnly) {
    auto* link = AddLink();
    link->SetLinkTo("https://tarnwell.example/");
    int clicks = 0;
    link->OnClick = [&](TObject*) { ++clicks; };
    ShowHost();
    QWidget* w = link->Widget();

    // A click is a press plus a release, so neither half may open the link for these two buttons.
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(w, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(opener_.targets.empty());

    // Press and release are sent separately to pin the opening to the press itself.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Fatal on mismatch, because the next line indexes the first element.
    ASSERT_EQ(opener_.targets.size(), 1u);
    EXPECT_EQ(opener_.targets[0], "https://tarnwell.example/");
    // Moving away before the release does not take it back, and no click follows.
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() + 30, 5));
    EXPECT_EQ(opener_.targets.size(), 1u);
    // The release landed 30 pixels beyond the right edge, so it does not complete a click.
    EXPECT_EQ(clicks, 0);
}

TEST_F(ZelWebLinkTest, AssistiveTechnologyFindsALinkWhosePressOpensIt) {
    auto* link = AddLink();
    link->SetLinkTo("https://tarnwell.example/");
    ShowHost();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link->Widget());
    // Fatal, since the pointer is dereferenced right below.
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Link);
    EXPECT_EQ(iface->text(QAccessible::Name), "Tarnwell Home Page On The Internet");
    QAccessibleActionInterface* action = iface->actionInterface();
    ASSERT_NE(action, nullptr);
    // Comparing whole lists also proves that press is the only action offered.
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    // The whole list is compared, so an action that opened the target twice would fail too.
    EXPECT_EQ(opener_.targets, std::vector<QString>{"https://tarnwell.example/"});
}

TEST_F(ZelWebLinkTest, EmptyTargetIsPassedOnAndFailsQuietly) {
    auto* link = AddLink();
    // Makes the opener report failure, which the control has to take without raising anything.
    opener_.answer = false;
    ShowHost();
    QTest::mousePress(link->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(opener_.targets.size(), 1u);
    // The control does not filter empty targets; refusing them is left to the opener, as the
    // desktop one does below.
    EXPECT_EQ(opener_.targets[0], "");
    QTest::mouseRelease(link->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST(DesktopShellOpener, RefusesAnEmptyTarget) {
    TDesktopShellOpener desktop;
    EXPECT_FALSE(desktop.Open(""));
    // Blanks alone count as empty too.
    EXPECT_FALSE(desktop.Open("   "));
}

TEST(ShellOpenerSlot, InstallsAndRestores) {
    RecordingOpener fake;
    // Installing returns the opener that was there before, which has to be kept to put it back.
    IShellOpener* before = SetShellOpener(&fake);
    EXPECT_EQ(&ShellOpener(), &fake);
    EXPECT_TRUE(ShellOpen("x"));
    EXPECT_EQ(fake.targets.size(), 1u);
    EXPECT_EQ(SetShellOpener(before), &fake);
    EXPECT_NE(&ShellOpener(), &fake);
    // With the former opener back, the slot must yield the desktop implementation; the cast gives
    // null for any other type.
    EXPECT_NE(dynamic_cast<TDesktopShellOpener*>(&ShellOpener()), nullptr);
}

} // namespace
