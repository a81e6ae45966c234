// The folder browser on a real X server, driven by the keyboard and the mouse through the
// XTEST extension (xdotool), over a form with the status bar.
#include "controls/BrowseFolder.h"
#include "controls/TZelStatusBarSrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Windows.h"
#include "tests/support/RealWindowTest.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using test::kEventBoundMs;
using test::Xdotool;

// Runs the TBrowseFolder component against a small temporary home and compares its answer with
// what was picked by real key presses and clicks. SetUp builds the folders, a form with its status
// bar, and the component under test. Execute opens the dialog and has a test's own function act on
// it while the call is still waiting, then returns the component's answer. The dialog's layout and
// tree are therefore checked inside that function, and the chosen path and display name after
// Execute has returned.
class ControlsBrowseFolderTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be asked about here before any window is made. TearDown still runs then, with form_
        // empty.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Home gets exactly two entries, Music and then Projects; the keyboard test counts the
        // rows and steps through them in that order.
        home_.Folder("Music");
        home_.Folder("Projects/Reports");
        form_.reset(vcl::CreateForm<vcl::TForm>(nullptr));
        form_->SetCaption("Dormavik by Tarnwell");
        form_->SetBounds(60, 40, 640, 480);
        bar_ = new TZelStatusBar(form_.get());
        bar_->SetParent(form_.get());
        browse_ = new TBrowseFolder(form_.get());
        browse_->SetTitle("Search From");
        browse_->SetShowFullPath(true);
        browse_->SetFlags({bfStatusText});
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form_));
    }
    void TearDown() override {
        // The form goes first, while the base class's part of the fixture is still in place.
        form_.reset();
        TRealWindowTest::TearDown();
    }

    // Execute with `drive` acting on the shown dialog; cancelled afterwards if left open.
    bool Execute(const std::function<void(vcl::TBrowseDialog*)>& drive) {
        // The handler holds drive by reference, so it is good for this call only; each call sets a
        // new one.
        browse_->OnInitialized = [&](vcl::HWND hwnd, int) {
            auto* d = dynamic_cast<vcl::TBrowseDialog*>(hwnd);
            // The zero timer puts drive off until the dialog's event loop runs, and the widget as
            // context drops the call if the dialog is destroyed first.
            QTimer::singleShot(0, d->Widget(), [d, &drive] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(d->Widget(), kEventBoundMs));
                drive(d);
                // A failed ASSERT in drive returns from drive alone and leaves the dialog open;
                // without this click Execute would go on waiting for an answer.
                if (d->Widget()->isVisible()) {
                    d->Widget()->findChild<QPushButton*>("Cancel")->click();
                }
            });
        };
        return browse_->Execute();
    }
    static QTreeView* Tree(vcl::TBrowseDialog* d) {
        return d->Widget()->findChild<QTreeView*>("FolderTree");
    }
    static ::testing::AssertionResult Key(const char* key) {
        return Xdotool({"key", "--delay", "30", key});
    }

    std::unique_ptr<vcl::TForm> form_;
    TZelStatusBar* bar_ = nullptr;
    TBrowseFolder* browse_ = nullptr;
};

TEST_F(ControlsBrowseFolderTest, PickedWithTheKeyboardOverTheForm) {
    const bool chosen = Execute([&](vcl::TBrowseDialog* d) {
        // Over the form: centred across, a quarter of its height down.
        const vcl::TRect f = form_->WindowRect();
        vcl::TRect r;
        ASSERT_TRUE(vcl::GetWindowRect(d, &r));
        // With the form at 60, 40 and 640 by 480, the dialog's centre is at 60 + 320 = 380 and its
        // top at 40 + 120 = 160.
        EXPECT_EQ(r.Left, f.Left + f.Width() / 2 - r.Width() / 2);
        EXPECT_EQ(r.Top, f.Top + f.Height() / 4);

        QTreeView* view = Tree(d);
        QAbstractItemModel* m = view->model();
        const QModelIndex top = m->index(0, 0);
        ASSERT_TRUE(Key("Down")); // Desktop -> Home
        ASSERT_EQ(view->currentIndex().data().toString(), "Home");
        ASSERT_TRUE(Key("Right")); // open Home
        const QModelIndex home = m->index(0, 0, top);
        // Down pressed before both children are in the model could not reach Projects, so the rows
        // are waited for first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(home) == 2; }, kEventBoundMs));
        ASSERT_TRUE(Key("Down"));
        ASSERT_TRUE(Key("Down"));
        EXPECT_EQ(view->currentIndex().data().toString(), "Projects");
        const QString status = d->Widget()->findChild<QLabel*>("StatusText")->text();
        // The path lies in the temporary tree, so the expected text is worked out with the same
        // shortening instead of being written out.
        EXPECT_EQ(status,
                  ShortenPath(QString::fromStdString(home_.Path("Projects")), u'/', "...", 35));
        ASSERT_TRUE(Key("Return"));
        // Execute presses Cancel on a dialog that is still visible when this function returns, so
        // the closing is waited for here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->Widget()->isVisible(); }, kEventBoundMs));
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(browse_->SelectedPath(), QString::fromStdString(home_.Path("Projects")));
    EXPECT_EQ(browse_->DisplayName(), "Projects");
}

TEST_F(ControlsBrowseFolderTest, PickedAndCancelledWithTheMouse) {
    auto clickOn = [](QWidget* w, QPoint local) {
        const QPoint p = w->mapToGlobal(local);
        // With --sync xdotool waits for the pointer to arrive before it clicks.
        return Xdotool(
            {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    };
    const bool chosen = Execute([&](vcl::TBrowseDialog* d) {
        QTreeView* view = Tree(d);
        QAbstractItemModel* m = view->model();
        const QModelIndex home = m->index(0, 0, m->index(0, 0));
        // visualRect gives viewport coordinates, so the point is mapped from the viewport and not
        // from the view.
        ASSERT_TRUE(clickOn(view->viewport(), view->visualRect(home).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() == home; }, kEventBoundMs));
        auto* ok = d->Widget()->findChild<QPushButton*>("OK");
        ASSERT_TRUE(clickOn(ok, ok->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->Widget()->isVisible(); }, kEventBoundMs));
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(browse_->SelectedPath(), QString::fromStdString(home_.Root()));

    const bool again = Execute([&](vcl::TBrowseDialog* d) {
        auto* cancel = d->Widget()->findChild<QPushButton*>("Cancel");
        ASSERT_TRUE(clickOn(cancel, cancel->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->Widget()->isVisible(); }, kEventBoundMs));
    });
    EXPECT_FALSE(again);
    // Cancelling keeps the path picked in the first run.
    EXPECT_EQ(browse_->SelectedPath(), QString::fromStdString(home_.Root()));
}

} // namespace
