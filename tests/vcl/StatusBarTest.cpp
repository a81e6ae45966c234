/*
 * Checks the layout, painting, accessibility and resize event of a status bar docked in a 424 by
 * 200 host window. The fixture adds an empty bar before each test, and the tests then add panels
 * and compare what they observe with PanelRect, whose own results are checked against fixed
 * numbers in the layout test. Tests that depend on paint events or on-screen positions show the
 * host first and let the event loop run before they look.
 */
#include "platform/vcl/StatusBar.h"

#include "platform/vcl/Application.h"
#include "tests/support/ControlHost.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPaintEvent>
#include <QSizeGrip>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// Records the rectangles the bar repaints.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent*>(e)->region());
        }
        // Returning false passes the event on, so the bar still paints normally while it is being
        // recorded.
        return false;
    }
    std::vector<QRegion> regions;
};

class StatusBarTest : public test::TControlHostTest {
protected:
    StatusBarTest() : TControlHostTest({424, 200}) {}
    void SetUp() override {
        TControlHostTest::SetUp();
        bar_ = Add<TStatusBar>();
    }
    // Appends to the panels already there; a test that wants a fresh set calls Clear first.
    void AddPanels(std::initializer_list<int> widths) {
        for (int w : widths) {
            bar_->Panels().Add()->SetWidth(w);
        }
    }
    TStatusBar* bar_ = nullptr;
};

TEST_F(StatusBarTest, SitsAtTheBottomInButtonFaceWithGrip) {
    QWidget* w = bar_->Widget();
    EXPECT_EQ(bar_->Align(), TAlign::alBottom);
    // The height is 19 pixels at 96 dpi, scaled to the screen; adding 48 before the division
    // rounds to the nearest pixel. At 144 dpi this gives (2736 + 48) / 96 = 29.
    EXPECT_EQ(bar_->Height(), (19 * w->logicalDpiY() + 48) / 96);
    EXPECT_EQ(bar_->Width(), 424);
    EXPECT_EQ(bar_->Top(), 200 - bar_->Height());
    EXPECT_EQ(bar_->Color(), w->palette().color(QPalette::Button));
    ShowHost();
    auto* grip = w->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(bar_->SizeGrip());
    // QRect::right() is the last column inside the rectangle, so a grip flush with the edge ends
    // at width - 1.
    EXPECT_EQ(grip->geometry().right(), bar_->Width() - 1);
    bar_->SetSizeGrip(false);
    EXPECT_TRUE(grip->isHidden());

    TStatusPanel* p = bar_->Panels().Add();
    EXPECT_EQ(p->Width(), 50);
    EXPECT_TRUE(p->Text().isEmpty());
    EXPECT_EQ(p->Index(), 0);
    EXPECT_THROW(bar_->Panels().Items(1), Exception);
}

TEST_F(StatusBarTest, PanelsFollowEachOtherAndTheLastReachesTheRightEdge) {
    struct Case {
        int barWidth;
        std::vector<int> widths;
        std::vector<std::pair<int, int>> spans; // left, right (exclusive); {0,0} for none
    };
    // Each panel starts where the one before it ends, and the last is stretched: in the first row
    // it starts at 274 + 40 + 40 = 354 and ends at 424, not at 414. A negative width still moves
    // its successors: after -50 the next panel spans -50 to -10. Each row needs four widths and
    // four spans, because the loop below runs to 4.
    const Case cases[] = {
        {424, {274, 40, 40, 60}, {{0, 274}, {274, 314}, {314, 354}, {354, 424}}},
        {424, {50, 50, 50, 50}, {{0, 50}, {50, 100}, {100, 150}, {150, 424}}},
        // Narrower than the panels: the last still ends at the edge, a panel past it is
        // outside the bar, and a panel of width 0 or less has no rectangle.
        {100, {-50, 40, 40, 60}, {{0, 0}, {-50, -10}, {-10, 30}, {30, 100}}},
        {150, {0, 40, 40, 60}, {{0, 0}, {0, 40}, {40, 80}, {80, 150}}},
    };
    ShowHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barWidth);
        bar_->Panels().Clear();
        // Resizing the host resizes the docked bar too, and the right edge of the last panel
        // depends on that new width.
        host_->SetBounds(0, 0, c.barWidth, 200);
        for (int w : c.widths) {
            bar_->Panels().Add()->SetWidth(w);
        }
        for (int i = 0; i < 4; ++i) {
            const QRect r = bar_->PanelRect(i);
            if (c.spans[i].first == c.spans[i].second) {
                EXPECT_TRUE(r.isEmpty()) << i;
                continue;
            }
            EXPECT_EQ(r.left(), c.spans[i].first) << i;
            // The spans exclude their right end while QRect::right() includes it, hence the + 1.
            EXPECT_EQ(r.right() + 1, c.spans[i].second) << i;
            EXPECT_EQ(r.height(), bar_->Height());
        }
    }
    // A single panel spans the bar.
    bar_->Panels().Clear();
    AddPanels({10});
    EXPECT_EQ(bar_->PanelRect(0), QRect(0, 0, bar_->Width(), bar_->Height()));
}

TEST_F(StatusBarTest, UnchangedTextIsNotRedrawnAndAChangeRedrawsOnlyItsPanel) {
    AddPanels({100, 40, 40, 60});
    bar_->Panels()[1]->SetText("CAPS");
    ShowHost();
    PaintLog log(bar_->Widget());
    // Lets the paints caused by showing the window arrive, so that clearing the log leaves only
    // what the later text changes cause.
    QTest::qWait(20);
    log.regions.clear();

    bar_->Panels()[1]->SetText("CAPS");
    bar_->SetSimpleText("not shown while panels are");
    // Repaints are delivered by the event loop, so the log proves nothing until the loop has had
    // time to run.
    QTest::qWait(50);
    EXPECT_TRUE(log.regions.empty());

    bar_->Panels()[2]->SetText("NUM");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); }, 2000));
    // The repaint may come in several events, so their regions are joined. The bounding box must
    // equal the panel exactly: a larger one would mean that a neighbour was redrawn as well.
    QRegion painted;
    for (const QRegion& r : log.regions) {
        painted += r;
    }
    EXPECT_EQ(painted.boundingRect(), bar_->PanelRect(2));
}

TEST_F(StatusBarTest, PaintsSunkenPanelFrames) {
    AddPanels({100, 40});
    const QImage img = bar_->Widget()->grab().toImage();
    const QPalette& pal = bar_->Widget()->palette();
    // Panel 1 starts at x = 100. Its left and top edges are dark and its bottom edge light, while
    // x = 99 is the light right edge of panel 0. The offset of 5 keeps the samples on the
    // horizontal edges away from the corner.
    const QRect r = bar_->PanelRect(1);
    const QRgb dark = pal.color(QPalette::Dark).rgb();
    const QRgb light = pal.color(QPalette::Light).rgb();
    EXPECT_EQ(img.pixel(r.left(), r.center().y()), dark);
    EXPECT_EQ(img.pixel(r.left() + 5, r.top()), dark);
    EXPECT_EQ(img.pixel(99, r.center().y()), light);
    EXPECT_EQ(img.pixel(r.left() + 5, r.bottom()), light);
}

TEST_F(StatusBarTest, ScreenReadersReadEachPanel) {
    AddPanels({100, 40, 40});
    bar_->Panels()[0]->SetText("Ready.");
    bar_->Panels()[2]->SetText("NUM");
    ShowHost();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar_->Widget());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StatusBar);
    ASSERT_EQ(iface->childCount(), 3);
    QAccessibleInterface* first = iface->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::StaticText);
    EXPECT_EQ(first->text(QAccessible::Name), "Ready.");
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "");
    EXPECT_EQ(iface->child(2)->text(QAccessible::Name), "NUM");
    EXPECT_EQ(first->parent(), iface);
    EXPECT_EQ(iface->indexOfChild(iface->child(2)), 2);
    const QPoint origin = bar_->Widget()->mapToGlobal(QPoint(0, 0));
    // Accessible rectangles are in screen coordinates, so the panel rectangle is moved by the
    // bar's global origin. Panel 1 covers x from 100 to 140, which is why the point at 120 must
    // hit it.
    EXPECT_EQ(iface->child(1)->rect(), bar_->PanelRect(1).translated(origin));
    EXPECT_EQ(iface->childAt(origin.x() + 120, origin.y() + 5), iface->child(1));

    // The same interface reads the new text.
    bar_->Panels()[0]->SetText("Searching");
    EXPECT_EQ(first->text(QAccessible::Name), "Searching");

    // In simple mode the bar reads as its one text.
    QAccessibleInterface* third = iface->child(2);
    bar_->SetSimpleText("Simple");
    bar_->SetSimplePanel(true);
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Simple");
    EXPECT_EQ(iface->child(2), nullptr);
    EXPECT_FALSE(third->isValid());
}

TEST_F(StatusBarTest, ResizeRaisesOnResizeExceptWhileTheOwnerLoads) {
    int resizes = 0;
    bar_->OnResize = [&](TObject* sender) {
        EXPECT_EQ(sender, bar_);
        ++resizes;
    };
    ShowHost();
    // Showing the host may already have raised the event, so counting starts afresh here.
    resizes = 0;
    host_->SetBounds(0, 0, 500, 200);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(bar_->Width(), 500);

    host_->BeginLoading();
    host_->SetBounds(0, 0, 300, 200);
    host_->EndLoading();
    // The width followed the host to 300 although no event was raised, and EndLoading does not
    // raise it afterwards.
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(bar_->Width(), 300);
}

} // namespace
