// A form on a real X server, handled with the real pointer (xdotool): move, resize,
// maximise, restore, minimise and close, as a person does with the mouse.
#include "forms/TZelFormSrc.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SystemMetrics.h"
#include "tests/support/RealWindowTest.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;
using test::kEventBoundMs;

// On a bare X server: a window manager moves windows itself.
class FormMouseTest : public test::TRealWindowTest {
protected:
    // The position and size are those of the whole window, frame included. The function returns a
    // value, so a failure to show the form is recorded but does not stop the test.
    template <class F = TForm> F* Open(int l, int t, int w, int h) {
        F* f = CreateForm<F>(Application);
        f->SetCaption("Mouse test");
        f->SetBounds(l, t, w, h);
        EXPECT_NO_FATAL_FAILURE(ShowActive(*f));
        return f;
    }

    // ASSERT needs a function returning void. A failed xdotool call leaves only this helper; the
    // test itself goes on.
    static void Xdo(const QStringList& args) { ASSERT_TRUE(test::Xdotool(args)); }
    static QStringList At(const QPoint& p) { return test::MouseAt(p); }
    void Click(const QPoint& p) { Xdo(At(p) + QStringList{"click", "1"}); }
    // The pointer goes by way of a small first step and the middle, so the form sees a movement
    // and not one jump. From 300, 112 to 360, 162 it passes 303, 115 and 330, 137.
    void Drag(const QPoint& from, const QPoint& to) {
        const QPoint mid = (from + to) / 2;
        Xdo(At(from) + QStringList{"mousedown", "1"} + At(from + QPoint(3, 3)) + At(mid) + At(to) +
            QStringList{"mouseup", "1"});
    }
    // The centre of a rectangle given in window coordinates, as CaptionButtonRects returns it,
    // moved to screen coordinates.
    static QPoint Screen(TForm* f, const TRect& r) {
        return QPoint(f->Left() + (r.Left + r.Right) / 2, f->Top() + (r.Top + r.Bottom) / 2);
    }
    static QRect Bounds(TForm* f) { return QRect(f->Left(), f->Top(), f->Width(), f->Height()); }
    // The window as the X server shows it.
    static QImage OnScreen(TForm* f) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, f->Left(), f->Top(), f->Width(), f->Height())
            .toImage();
    }
};

TEST_F(FormMouseTest, MoveAndResizeWithThePointer) {
    TForm* f = Open(100, 100, 400, 300);
    // The start is 12 pixels below the form's top, on the caption. The drag is 60 across and 50
    // down, so 100, 100 becomes 160, 150.
    Drag({300, 112}, {360, 162});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Left() == 160; }, kEventBoundMs)) << f->Left();
    EXPECT_EQ(f->Top(), 150);
    // The toolkit's widget has to agree with the position the form reports.
    EXPECT_EQ(f->Widget()->geometry().topLeft(), QPoint(160, 150));

    // The bottom-right corner.
    Drag({160 + 399, 150 + 299}, {160 + 449, 150 + 339});
    // The drag began on the form's last pixel and went 50 across and 40 down, so 400 by 300
    // becomes 450 by 340.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Width() == 450; }, kEventBoundMs)) << f->Width();
    EXPECT_EQ(f->Height(), 340);
    // The left and right borders together take 8 of the 450 pixels.
    EXPECT_EQ(f->ClientWidth(), 442);
    // The left border, down to the smallest width.
    Drag({160, 150 + 150}, {160 + 440, 150 + 150});
    // Moving the left border by 440 would leave 10 pixels, so the smallest width stops it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Width() == GetSystemMetrics(SM_CXMINTRACK); },
                                kEventBoundMs))
        << f->Width();
    // The right edge stays at 610 while the left one moves, even when the width is held at its
    // limit.
    EXPECT_EQ(f->Left() + f->Width(), 160 + 450);
}

TEST_F(FormMouseTest, MaximiseAndRestoreByButtonAndDoubleClick) {
    TForm* f = Open(100, 100, 400, 300);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    Click(Screen(f, f->CaptionButtonRects().Maximize));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->WindowState() == wsMaximized; }, kEventBoundMs));
    // The state and the widget's geometry are waited for separately, as one may change before the
    // other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Widget()->geometry() == work; }, kEventBoundMs));
    // The maximise button now shows the restore face: its glyph starts further right.
    const TRect max = f->CaptionButtonRects().Maximize;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return OnScreen(f).pixelColor(max.Left + 3, max.Top + 2) == GetSysQColor(COLOR_BTNFACE);
        },
        kEventBoundMs));

    // The button's place is asked for again, since it moved when the form grew.
    Click(Screen(f, f->CaptionButtonRects().Maximize));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->WindowState() == wsNormal; }, kEventBoundMs));
    EXPECT_EQ(Bounds(f), QRect(100, 100, 400, 300));

    Xdo(At({250, 112}) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->WindowState() == wsMaximized; }, kEventBoundMs));
    // The maximised form's caption is at the top of the work area, so the double click now lands
    // at y 10 and not at 112.
    Xdo(At({400, 10}) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->WindowState() == wsNormal; }, kEventBoundMs));
    EXPECT_EQ(Bounds(f), QRect(100, 100, 400, 300));
}

TEST_F(FormMouseTest, AHeldButtonLooksPushed) {
    TForm* f = Open(100, 100, 400, 300);
    const TRect close = f->CaptionButtonRects().Close;
    // The button is left down on purpose; the mouseup comes in a later call, after the pushed look
    // has been seen.
    Xdo(At(Screen(f, close)) + QStringList{"mousedown", "1"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return OnScreen(f).pixelColor(close.Left, close.Top) == GetSysQColor(COLOR_BTNSHADOW);
        },
        kEventBoundMs));
    // Let go elsewhere: no close, the face raised again.
    Xdo(At({300, 250}) + QStringList{"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return OnScreen(f).pixelColor(close.Left, close.Top) == GetSysQColor(COLOR_3DLIGHT);
        },
        kEventBoundMs));
    EXPECT_TRUE(f->Widget()->isVisible());
}

TEST_F(FormMouseTest, MinimiseTakesTheWindowOffTheScreen) {
    TForm* f = Open(100, 100, 400, 300);
    Click(Screen(f, f->CaptionButtonRects().Minimize));
    // A plain TForm takes the minimised state itself; the application window is not asked here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->WindowState() == wsMinimized; }, kEventBoundMs));
    EXPECT_FALSE(f->Widget()->isVisible());
    // The hidden form has no button left to press, so it is restored by command.
    f->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f->Widget(), kEventBoundMs));
    EXPECT_EQ(Bounds(f), QRect(100, 100, 400, 300));
}

TEST_F(FormMouseTest, APersistentFormMinimisesTheWholeProgram) {
    auto* main = Open<TZelForm>(100, 100, 400, 300);
    TForm* other = Open(600, 100, 300, 200);
    Click(Screen(main, main->CaptionButtonRects().Minimize));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Application->AppWindow().Minimized(); }, kEventBoundMs));
    EXPECT_FALSE(main->Widget()->isVisible());
    EXPECT_FALSE(other->Widget()->isVisible());
    // The application window is the one that is minimised; the form is merely hidden with it and
    // keeps its own state.
    EXPECT_EQ(main->WindowState(), wsNormal);

    // The message is posted, so it is handled once the wait below runs the event loop.
    Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->Widget()->isVisible(); }, kEventBoundMs));
    EXPECT_TRUE(other->Widget()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main->Widget(), kEventBoundMs));
}

TEST_F(FormMouseTest, CloseByTheButtonAndBySystemMenuDoubleClick) {
    TForm* f = Open(100, 100, 400, 300);
    int closes = 0;
    // The close action is left as it comes, which hides the form and keeps the object, so it can
    // be shown again below.
    f->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    Click(Screen(f, f->CaptionButtonRects().Close));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Widget()->isVisible(); }, kEventBoundMs));
    EXPECT_EQ(closes, 1);

    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f->Widget(), kEventBoundMs));
    Xdo(At(Screen(f, f->CaptionButtonRects().Icon)) +
        QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Widget()->isVisible(); }, kEventBoundMs));
    // The double click on the icon adds exactly one close to the first.
    EXPECT_EQ(closes, 2);
}

} // namespace
