/*
 * Drives forms through window messages, simulated mouse input and timers, then checks their
 * geometry, state and painting. A recording form notes selected messages before passing them to
 * the normal handlers, so the tests see both the message and its effect. The fixture creates a
 * fresh application object for each test, and the forms are made with it as their owner. Effects
 * that come through the event loop are waited for with qWaitFor, while those of a direct Perform
 * or property call are checked at once. Coordinates are relative to the form's outer window unless
 * a comment says otherwise.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/SystemMetrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace vcl;

// A form that records the messages its handlers see.
class RecordingForm : public TForm {
public:
    using TForm::TForm;

    // Copies in order of arrival, taken before the base handler runs, so they hold the message as
    // it came in.
    std::vector<TMessage> seen;
    std::vector<std::pair<WPARAM, bool>> ncPaints; // wParam, was it the whole window
    // Filled for partial paints only, so its indexes do not match those of ncPaints once a
    // whole-window paint has been recorded.
    std::vector<QRegion> ncPaintRegions;
    // Runs before the default frame painting, which then draws over whatever this has painted.
    std::function<void()> onNcPaint;

protected:
    void WMSize(TMessage& m) override {
        seen.push_back(m);
        TForm::WMSize(m);
    }
    void WMNCActivate(TMessage& m) override {
        seen.push_back(m);
        TForm::WMNCActivate(m);
    }
    void WMSysCommand(TMessage& m) override {
        seen.push_back(m);
        TForm::WMSysCommand(m);
    }
    void WMSysColorChange(TMessage& m) override {
        seen.push_back(m);
        TForm::WMSysColorChange(m);
    }
    void WMNCPaint(TMessage& m) override {
        seen.push_back(m);
        ncPaints.emplace_back(m.WParam, m.WParam == 1);
        // A wParam of 1 means the whole window and is not a pointer. Any other value is taken as
        // the address of a QRegion, which is copied here so that tests can read it after the
        // handler has returned.
        if (m.WParam != 1) {
            ncPaintRegions.push_back(*reinterpret_cast<const QRegion*>(m.WParam));
        }
        if (onNcPaint) {
            onNcPaint();
        }
        TForm::WMNCPaint(m);
    }

public:
    int Count(unsigned msg) const {
        int n = 0;
        for (const TMessage& m : seen) {
            n += m.Msg == msg ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest message back and gives null if there is none. The pointer leads
    // into the vector, so the next recorded message may invalidate it: read it at once and do not
    // keep it.
    const TMessage* Last(unsigned msg) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (it->Msg == msg) {
                return &*it;
            }
        }
        return nullptr;
    }
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the global Application used in the next lines is set up by this
        // object.
        app_ = std::make_unique<TApplication>();
        // Collects the error text in place of a message box, which would block the test.
        Application->ErrorBoxHook = [this](const QString&, const QString& text) {
            errors_.push_back(text);
        };
        // Drops colours that an earlier test may have set.
        ResetSysColors();
    }
    // The application goes here, while errors_ still exists. Left to the destructor, errors_ would
    // be destroyed first, being declared later, and the hook still refers to it.
    void TearDown() override { app_.reset(); }

    // The form is not shown yet; tests that need a visible window call Show() themselves.
    template <class F = RecordingForm> F* MakeForm(int l, int t, int w, int h) {
        F* f = CreateForm<F>(Application);
        f->SetBounds(l, t, w, h);
        return f;
    }

    QPoint Global(TForm* f, int x, int y) { return QPoint(f->Left() + x, f->Top() + y); }
    // Takes a point relative to the window's outer corner, frame included, and turns it into the
    // screen coordinates that WM_NCHITTEST carries in its lParam.
    int HitAt(TForm* f, int x, int y) {
        const QPoint g = Global(f, x, y);
        return static_cast<int>(f->Perform(WM_NCHITTEST, 0, PointToLParam(g.x(), g.y())));
    }

    std::unique_ptr<TApplication> app_;
    std::vector<QString> errors_;
};

TEST_F(FormsTest, NonClientGeometryFollowsTheClassicMetrics) {
    auto* f = MakeForm(10, 20, 400, 300);
    EXPECT_EQ(f->Width(), 400);
    EXPECT_EQ(f->Height(), 300);
    // Right and bottom are exclusive. A sizeable frame takes 4 pixels on each side and the caption
    // 19, so the client area is 400 - 8 = 392 wide and 300 - 8 - 19 = 273 high.
    EXPECT_EQ(f->CaptionBarRect(), (TRect{4, 4, 396, 23}));
    EXPECT_EQ(f->ClientRectInWindow(), (TRect{4, 23, 396, 296}));
    EXPECT_EQ(f->ClientWidth(), 392);
    EXPECT_EQ(f->ClientHeight(), 273);
    EXPECT_EQ(f->ClientWidget()->geometry(), QRect(4, 23, 392, 273));

    const TForm::TCaptionButtons b = f->CaptionButtonRects();
    // Buttons are 16 by 14, set 2 pixels inside the caption. There is a gap of 2 between Close and
    // Maximize but none between Maximize and Minimize.
    EXPECT_EQ(b.Close, (TRect{378, 6, 394, 20}));
    EXPECT_EQ(b.Maximize, (TRect{360, 6, 376, 20}));
    EXPECT_EQ(b.Minimize, (TRect{344, 6, 360, 20}));
    EXPECT_TRUE(b.Help.IsEmpty());
    EXPECT_EQ(b.Icon, (TRect{5, 5, 21, 21}));

    // The dialog frame is 3 pixels instead of 4, and the caption stays 19 high.
    f->SetBorderStyle(bsDialog);
    EXPECT_EQ(f->CaptionBarRect(), (TRect{3, 3, 397, 22}));
    EXPECT_EQ(f->ClientRectInWindow(), (TRect{3, 22, 397, 297}));
    EXPECT_TRUE(f->CaptionButtonRects().Maximize.IsEmpty());
    EXPECT_TRUE(f->CaptionButtonRects().Icon.IsEmpty());

    // The tool window keeps the 3 pixel frame but has a caption of 15, with a smaller Close button
    // of 12 by 10.
    f->SetBorderStyle(bsToolWindow);
    EXPECT_EQ(f->CaptionBarRect(), (TRect{3, 3, 397, 18}));
    EXPECT_EQ(f->CaptionButtonRects().Close, (TRect{383, 5, 395, 15}));
    EXPECT_TRUE(f->CaptionButtonRects().Minimize.IsEmpty());

    f->SetBorderStyle(bsNone);
    EXPECT_EQ(f->ClientRectInWindow(), (TRect{0, 0, 400, 300}));
    EXPECT_EQ(f->ClientWidth(), 400);

    f->SetBorderStyle(bsSizeable);
    // Setting the client size grows the window around it: 200 + 8 = 208 wide and 100 + 8 + 19 =
    // 127 high.
    f->SetClientWidth(200);
    f->SetClientHeight(100);
    EXPECT_EQ(f->Width(), 208);
    EXPECT_EQ(f->Height(), 127);
}

TEST_F(FormsTest, HitTestingFindsEveryZone) {
    // The form stands away from the screen origin, so mixing up screen and window coordinates
    // would show.
    auto* f = MakeForm(50, 60, 400, 300);
    // The points (2, 10) and (10, 2) lie on one border only but still count as the corner, which
    // reaches further along the edges than the frame is thick. Column 399 is the last inside, so
    // 400 is nowhere.
    struct Case {
        int x, y, hit;
    } cases[] = {
        {200, 150, HTCLIENT},   {200, 10, HTCAPTION},      {10, 10, HTSYSMENU},
        {385, 12, HTCLOSE},     {368, 12, HTMAXBUTTON},    {350, 12, HTMINBUTTON},
        {0, 150, HTLEFT},       {399, 150, HTRIGHT},       {200, 0, HTTOP},
        {200, 299, HTBOTTOM},   {0, 0, HTTOPLEFT},         {399, 0, HTTOPRIGHT},
        {0, 299, HTBOTTOMLEFT}, {399, 299, HTBOTTOMRIGHT}, {2, 10, HTTOPLEFT},
        {10, 2, HTTOPLEFT},     {-1, 10, HTNOWHERE},       {400, 10, HTNOWHERE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitAt(f, c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    // This style has a frame that cannot be sized, so the edge answers HTBORDER and not HTLEFT.
    f->SetBorderStyle(bsSingle);
    EXPECT_EQ(HitAt(f, 0, 150), HTBORDER);
    f->SetBorderStyle(bsDialog);
    f->SetBorderIcons({biSystemMenu, biHelp});
    const TRect help = f->CaptionButtonRects().Help;
    EXPECT_EQ(HitAt(f, help.Left + 2, help.Top + 2), HTHELP);

    auto* menuForm = MakeForm(0, 0, 300, 200);
    auto* menu = new TMainMenu(menuForm);
    auto* file = new TMenuItem(menuForm);
    file->SetCaption("&File");
    menu->Items().Add(file);
    menuForm->SetMenu(menu);
    // The menu bar takes 19 pixels below the caption, from 23 to 42, and pushes the client area
    // down by as much.
    EXPECT_EQ(menuForm->MenuBarRect(), (TRect{4, 23, 296, 42}));
    EXPECT_EQ(menuForm->ClientRectInWindow().Top, 42);
    EXPECT_EQ(HitAt(menuForm, 10, 30), HTMENU);
}

TEST_F(FormsTest, SystemCommandsChangeTheStateWithTheirSizeTypes) {
    auto* f = MakeForm(30, 40, 400, 300);
    f->Show();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();

    f->Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    // Maximised bounds are exactly the available area of the screen; the frame does not hang over
    // its edges.
    EXPECT_EQ(QRect(f->Left(), f->Top(), f->Width(), f->Height()), work);
    ASSERT_NE(f->Last(WM_SIZE), nullptr);
    EXPECT_EQ(f->Last(WM_SIZE)->WParam, SIZE_MAXIMIZED);
    // The lParam packs the client size, not the window size: width in the low word, height in the
    // high word.
    EXPECT_EQ(LoWord(f->Last(WM_SIZE)->LParam), f->ClientWidth());
    EXPECT_EQ(HiWord(f->Last(WM_SIZE)->LParam), f->ClientHeight());
    // A maximised window cannot be sized by its borders.
    EXPECT_EQ(HitAt(f, 0, 150), HTBORDER);

    f->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f->WindowState(), wsNormal);
    // The bounds from before maximising come back.
    EXPECT_EQ(QRect(f->Left(), f->Top(), f->Width(), f->Height()), QRect(30, 40, 400, 300));
    EXPECT_EQ(f->Last(WM_SIZE)->WParam, SIZE_RESTORED);

    f->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(f->WindowState(), wsMinimized);
    EXPECT_EQ(f->Last(WM_SIZE)->WParam, SIZE_MINIMIZED);
    EXPECT_TRUE(f->Widget()->isMinimized());
    f->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_FALSE(f->Widget()->isMinimized());

    // Moving a maximised form changes where its restore goes.
    f->SetWindowState(wsMaximized);
    // While maximised, the new bounds are only remembered: the width stays that of the work area
    // until the state returns to normal.
    f->SetBounds(5, 6, 200, 150);
    EXPECT_EQ(f->Width(), work.width());
    f->SetWindowState(wsNormal);
    EXPECT_EQ(QRect(f->Left(), f->Top(), f->Width(), f->Height()), QRect(5, 6, 200, 150));
}

TEST_F(FormsTest, MouseOnTheCaptionAndItsButtons) {
    auto* f = MakeForm(30, 40, 400, 300);
    bool closed = false;
    // caHide makes closing only hide the form, so it can still be asked for its state at the end.
    f->OnClose = [&](TObject*, TCloseAction& a) {
        closed = true;
        a = caHide;
    };
    f->Show();
    QWidget* w = f->Widget();
    // Row 12 is within the caption (4 to 23), and column 200 is clear of the icon and buttons.
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(f->WindowState(), wsMaximized);
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(f->WindowState(), wsNormal);

    const TForm::TCaptionButtons b = f->CaptionButtonRects();
    const QPoint max = b.Maximize.ToQRect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, max);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    // The rectangles are asked for again because the maximised window has another width and its
    // buttons have moved.
    QTest::mouseClick(w, Qt::LeftButton, {}, f->CaptionButtonRects().Maximize.ToQRect().center());
    EXPECT_EQ(f->WindowState(), wsNormal);

    // Pressing a button and leaving it before the release does nothing.
    QTest::mousePress(w, Qt::LeftButton, {}, b.Close.ToQRect().center());
    QTest::mouseMove(w, QPoint(200, 150));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(closed);

    // A disallowed minimise button is there but does nothing.
    f->SetBorderIcons({biSystemMenu, biMaximize});
    // The rectangle in b was taken at the same normal size, so it still marks where the button is
    // drawn.
    QTest::mouseClick(w, Qt::LeftButton, {}, b.Minimize.ToQRect().center());
    EXPECT_EQ(f->WindowState(), wsNormal);

    QTest::mouseClick(w, Qt::LeftButton, {}, b.Close.ToQRect().center());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FormsTest, DraggingTheCaptionAndBordersWithoutAWindowManager) {
    // Offscreen has no system move: the form follows the pointer itself.
    auto* f = MakeForm(100, 100, 300, 200);
    f->Show();
    QWidget* w = f->Widget();
    // One motion is enough: it starts the move and takes the window along.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(150, 10));
    QTest::mouseMove(w, QPoint(170, 25));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(170, 25));
    // The pointer went 20 right and 15 down, so the form moves from (100, 100) to (120, 115).
    EXPECT_EQ(f->Left(), 120);
    EXPECT_EQ(f->Top(), 115);

    // The bottom-right corner, and the smallest size a form keeps.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(299, 199));
    // Moves the corner by 50 and 30, which makes 300 by 200 into 350 by 230.
    QTest::mouseMove(w, QPoint(349, 229));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(349, 229));
    EXPECT_EQ(f->Width(), 350);
    EXPECT_EQ(f->Height(), 230);
    EXPECT_EQ(f->Last(WM_SIZE)->WParam, SIZE_RESTORED);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(0, 100));
    // Pulling the left edge 340 to the right would leave a width of 10, so the form stops at its
    // smallest width. The right edge must stay at 120 + 350 = 470, which means Left stops together
    // with the width.
    QTest::mouseMove(w, QPoint(340, 100));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(340, 100));
    EXPECT_EQ(f->Width(), GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(f->Left() + f->Width(), 120 + 350);
}

TEST_F(FormsTest, ClosingTheMainFormEndsRun) {
    RecordingForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    // Queued before Run(), because Run() does not return until the program ends. The test never
    // shows the form, so finding it visible here proves that Run() did.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(main->Widget()->isVisible());
        main->Close();
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Visible());
}

TEST_F(FormsTest, ShowModalReturnsTheModalResult) {
    auto* f = MakeForm(0, 0, 200, 100);
    // Must be queued first: ShowModal() blocks, and the timer fires inside its loop.
    QTimer::singleShot(0, [&] { f->SetModalResult(mrOk); });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_FALSE(f->Visible());

    bool refuse = true;
    int queries = 0;
    f->OnCloseQuery = [&](TObject*, bool& can) {
        ++queries;
        can = !refuse;
    };
    QTimer::singleShot(0, [&] {
        f->Close(); // refused: the dialog stays
        // The inner timer runs in the same modal loop, which proves that the refused close did not
        // end it. The second Close() is allowed and ends the dialog with mrCancel, making two
        // queries in all.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(f->Visible());
            refuse = false;
            f->Close();
        });
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
    // A form that is already visible cannot be shown modally.
    EXPECT_THROW(
        {
            f->Show();
            f->ShowModal();
        },
        Exception);
}

TEST_F(FormsTest, MinimisingTheApplicationWindowTakesEveryFormAway) {
    auto* a = MakeForm(0, 0, 200, 100);
    auto* b = MakeForm(300, 0, 200, 100);
    auto* hidden = MakeForm(0, 300, 200, 100);
    a->Show();
    b->Show();
    a->SetWindowState(wsMaximized);

    // Posted, not sent, so nothing happens until the wait below runs the event loop.
    Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Application->AppWindow().Minimized(); }));
    EXPECT_TRUE(a->HiddenByApplication());
    EXPECT_TRUE(b->HiddenByApplication());
    // A form that was not showing is left out, so the restore further down does not bring it up.
    EXPECT_FALSE(hidden->HiddenByApplication());
    EXPECT_TRUE(b->Widget()->isMinimized());
    // WindowState still gives each form's own state although the widgets are minimised. That is
    // how the maximised form comes back maximised.
    EXPECT_EQ(a->WindowState(), wsMaximized);
    EXPECT_EQ(b->WindowState(), wsNormal);

    Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Application->AppWindow().Minimized(); }));
    EXPECT_FALSE(a->HiddenByApplication());
    EXPECT_FALSE(b->Widget()->isMinimized());
    EXPECT_TRUE(b->Widget()->isVisible());
    EXPECT_FALSE(hidden->Widget()->isVisible());
    EXPECT_EQ(a->WindowState(), wsMaximized);
}

TEST_F(FormsTest, TheDesktopRestoringAFormOfAMinimisedProgramGoesThroughTheHook) {
    auto* f = MakeForm(0, 0, 200, 100);
    f->Show();
    // Minimised directly and before the hook is set, so the hook sees only what the restore
    // causes.
    Application->AppWindow().ShowWindow(SW_MINIMIZE);
    std::vector<TMsg> hooked;
    Application->OnMessage = [&](TMsg& m, bool&) { hooked.push_back(m); };
    // As the desktop does when the user picks the window from the task bar.
    f->Widget()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Application->AppWindow().Minimized(); }));
    // Restoring one form becomes a single SC_RESTORE command for the application window, and it
    // passes OnMessage like any posted message.
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].hwnd, Application->Handle());
    EXPECT_EQ(hooked[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(hooked[0].wParam, SC_RESTORE);
}

TEST_F(FormsTest, TopMostsAreACountedPair) {
    auto* f = MakeForm(0, 0, 200, 100);
    f->SetFormStyle(fsStayOnTop);
    f->Show();
    auto onTop = [&] {
        // Reads the flags of the native window, which exists only once the form has been shown;
        // windowHandle() may be null before that.
        return (f->Widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint) != 0;
    };
    ASSERT_TRUE(onTop());
    Application->NormalizeTopMosts();
    Application->NormalizeTopMosts();
    EXPECT_FALSE(onTop());
    // Two calls to NormalizeTopMosts() need two restores. After the first, one is still
    // outstanding and the form stays off the top.
    Application->RestoreTopMosts();
    EXPECT_FALSE(onTop());
    Application->RestoreTopMosts();
    EXPECT_TRUE(onTop());
    Application->RestoreTopMosts(); // unbalanced: nothing
    EXPECT_TRUE(onTop());
}

TEST_F(FormsTest, AnErrorEscapingAHandlerIsShownAndTheFormGoesOn) {
    auto* f = MakeForm(0, 0, 200, 100);
    f->OnResize = [](TObject*) { throw Exception("Resize went wrong"); };
    f->Show();
    // A double click on the caption maximises the form, and the resize handler throws while that
    // goes on. The change of state must still be completed.
    QTest::mouseDClick(f->Widget(), Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_FALSE(errors_.empty());
    // The box text ends with a full stop that the exception's message does not have.
    EXPECT_EQ(errors_[0], "Resize went wrong.");
    EXPECT_EQ(f->WindowState(), wsMaximized);
}

TEST_F(FormsTest, NonClientPaintGetsTheUpdateRegion) {
    auto* f = MakeForm(40, 50, 300, 200);
    f->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ncPaints.empty(); }));
    EXPECT_TRUE(f->ncPaints.back().second) << "first paint covers the whole window";

    // Forgets the first paint, so the next entry can only come from the caption change.
    f->ncPaints.clear();
    f->SetCaption("New caption");
    EXPECT_EQ(f->Widget()->windowTitle(), "New caption");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ncPaints.empty(); }));
    // Must hold before the region is read, since a whole-window paint adds none.
    ASSERT_FALSE(f->ncPaints.back().second);
    // In screen coordinates: the caption bar of the form at (40, 50).
    EXPECT_EQ(f->ncPaintRegions.back(), QRegion(TRect{44, 54, 296 + 40, 73}.ToQRect()));

    // The default painting keeps to the region it is given.
    f->onNcPaint = [f] {
        // Paints the whole window red ahead of the default painting. What the default painting
        // leaves alone stays red.
        TForm::TWindowDC dc(*f);
        dc.Canvas().FillRect({0, 0, f->Width(), f->Height()}, RGB(255, 0, 0));
    };
    const QImage img = f->Widget()->grab().toImage();
    // This region is in window coordinates, unlike the one the message carries. Only rows 0 to 3
    // are given, so row 2 gets its frame back while row 12 in the caption stays red.
    f->InvalidateFrame(QRegion(0, 0, 300, 4)); // the top border only
    const QImage after = f->Widget()->grab().toImage();
    EXPECT_EQ(after.pixelColor(1, 100), QColor(255, 0, 0));  // outside: left as painted
    EXPECT_EQ(after.pixelColor(150, 12), QColor(255, 0, 0)); // the caption too
    EXPECT_NE(after.pixelColor(150, 2), QColor(255, 0, 0));  // inside: the frame again
    (void)img;
}

TEST_F(FormsTest, ActivationAndColourChangesReachTheHandlers) {
    auto* f = MakeForm(0, 0, 300, 200);
    f->Show();
    f->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Active(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Count(WM_NCACTIVATE) >= 1; }));
    EXPECT_EQ(f->Last(WM_NCACTIVATE)->WParam, 1u);
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    EXPECT_EQ(ActiveForm(), f);

    auto* other = MakeForm(400, 0, 300, 200);
    other->Show();
    other->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->Active(); }));
    // Activating the second form must tell the first that it is now inactive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Last(WM_NCACTIVATE)->WParam == 0u; }));

    SetSysColors({{COLOR_ACTIVECAPTION, RGB(1, 2, 3)}});
    // Checked without waiting, because SetSysColors notifies the forms before it returns.
    EXPECT_EQ(f->Count(WM_SYSCOLORCHANGE), 1);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(1, 2, 3));
    // The flat default caption in the new colour.
    const QImage img = other->Widget()->grab().toImage();
    // The form in front is used because only an active caption shows this colour.
    EXPECT_EQ(img.pixelColor(150, 12), QColor(1, 2, 3));
    ResetSysColors();
    EXPECT_EQ(f->Count(WM_SYSCOLORCHANGE), 2);

    // A new desktop palette: new caption colours, and every form hears of it.
    const QPalette saved = QGuiApplication::palette();
    // Works on a copy; the saved palette is put back below so that later tests do not inherit this
    // one.
    QPalette p = saved;
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 10, 10));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(f->Count(WM_SYSCOLORCHANGE), 3);
    EXPECT_EQ(other->Widget()->grab().toImage().pixelColor(150, 12), QColor(200, 10, 10));
    QGuiApplication::setPalette(saved);

    // A theme change, however many windows hear of it, is one notification.
    const int before = f->Count(WM_SYSCOLORCHANGE);
    QEvent theme(QEvent::ThemeChange);
    QCoreApplication::sendEvent(f->Widget(), &theme);
    QCoreApplication::sendEvent(other->Widget(), &theme);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Count(WM_SYSCOLORCHANGE) > before; }));
    // The notice arrives later through the event loop. The extra wait gives a second one time to
    // turn up, so the exact count means something.
    QTest::qWait(20);
    EXPECT_EQ(f->Count(WM_SYSCOLORCHANGE), before + 1);
}

} // namespace
