/*
 * Runs the folder dialog against temporary trees and checks what it shows, what it reports to its
 * callback and what it returns, then tests window placement calls. SHBrowseForFolder blocks until
 * the dialog closes, so Browse queues a timer beforehand and the test's driver runs inside the
 * dialog's own loop. The driver gets its dialog from the CallbackLog, where Callback stored it on
 * the first notification. Around each test the fixture compares the number of allocated item
 * lists, so one that is not freed fails the test.
 */
#include "platform/vcl/ShellBrowse.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Windows.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

// What the dialog's callback saw; handed to it as the BROWSEINFO's lParam.
struct CallbackLog {
    // In order of arrival, so the front shows what the dialog sent first.
    std::vector<unsigned> notifications;
    // Grows in step with selectedKinds, one entry in each per BFFM_SELCHANGED.
    std::vector<std::string> selectedPaths; // "" for an item without a path
    std::vector<TShellItemKind> selectedKinds;
    std::vector<LPARAM> data;
    // Null until the first notification, which is how Browse recognises that no dialog came up.
    TBrowseDialog* dialog = nullptr;
    // Optional. Runs after the selection has been logged, so it finds the current path at
    // selectedPaths.back().
    std::function<void(TBrowseDialog*)> onSelection;
};

int Callback(HWND hwnd, unsigned message, LPARAM lParam, LPARAM lpData) {
    // The log travels as an integer and is cast back here, so it must outlive the dialog; the
    // tests keep it on the stack across the blocking call.
    auto* log = reinterpret_cast<CallbackLog*>(lpData);
    log->notifications.push_back(message);
    log->data.push_back(lpData);
    log->dialog = dynamic_cast<TBrowseDialog*>(hwnd);
    if (message == BFFM_SELCHANGED) {
        const auto* item = reinterpret_cast<PCItemIDList>(lParam);
        std::string path;
        // The result is ignored on purpose: for an item without a path the string stays empty, and
        // that is what gets logged.
        SHGetPathFromIDList(item, path);
        log->selectedPaths.push_back(path);
        log->selectedKinds.push_back(item->Kind);
        if (log->onSelection) {
            log->onSelection(log->dialog);
        }
    }
    return 0;
}

// Widgets are looked up by object name, and the result is null if the dialog has none of that
// name.
QTreeView* Tree(TBrowseDialog* d) {
    return d->Widget()->findChild<QTreeView*>("FolderTree");
}
QPushButton* Button(TBrowseDialog* d, const char* name) {
    return d->Widget()->findChild<QPushButton*>(name);
}

class ShellBrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application is global to the process, so one that already exists is used and app_
        // stays empty.
        if (Application == nullptr) {
            app_ = std::make_unique<TApplication>();
        }
        // Taken before the test makes any list. Lists held by the test's locals are freed when its
        // body ends, before TearDown compares.
        allocatedBefore_ = ItemIDListsAllocated();
        // Points the home folder and its configuration at a temporary tree, so the Home and
        // Desktop entries do not depend on who runs the test.
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        env_.Set("XDG_DATA_HOME", home_.Path(".local/share"));
    }
    void TearDown() override { EXPECT_EQ(ItemIDListsAllocated(), allocatedBefore_); }

    // Runs the dialog; `drive` acts on it once it is open, and the dialog is cancelled
    // afterwards if `drive` left it open (a failed assertion, say).
    TItemIDListPtr Browse(BROWSEINFO& bi, CallbackLog& log,
                          const std::function<void(TBrowseDialog*)>& drive) {
        // Overwrites whatever callback and data the caller put in bi, since the driver depends on
        // both.
        bi.lpfn = Callback;
        bi.lParam = reinterpret_cast<LPARAM>(&log);
        // Must be queued before the blocking call below. Capturing by reference works because that
        // call keeps this frame alive while the dialog's loop fires the timer.
        QTimer::singleShot(0, [&] {
            if (log.dialog == nullptr) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            TBrowseDialog* d = log.dialog;
            // Keys go to the active window, as a person's do.
            EXPECT_TRUE(QTest::qWaitForWindowActive(d->Widget()));
            drive(d);
            // A failed ASSERT inside drive leaves only drive, so the dialog may still be up;
            // without this click SHBrowseForFolder would not return.
            if (d->Widget()->isVisible()) {
                Button(d, "Cancel")->click();
            }
        });
        // The pointer takes over the returned list and frees it, or holds null after a cancel.
        return TItemIDListPtr(SHBrowseForFolder(&bi));
    }

    TItemIDListPtr Folder(const std::string& path, const QString& name = "root") {
        return TItemIDListPtr(ILCreate(TShellItemKind::Folder, path, name, siFolder));
    }

    std::unique_ptr<TApplication> app_;
    test::TTempTree home_;
    test::TScopedEnv env_;
    long allocatedBefore_ = 0;
};

TEST_F(ShellBrowseTest, DialogShowsTitleAndTreeAndHandsBackTheChosenFolder) {
    test::TTempTree tree;
    tree.Folder("alpha/inner");
    tree.Folder("beta");
    // Neither this folder nor the file below may appear: the tree is expected to show exactly two
    // rows.
    tree.Folder(".hidden");
    tree.File("file.txt");
    const TItemIDListPtr root = Folder(tree.Root());
    QString displayName = "unchanged";
    BROWSEINFO bi;
    // Only lent to the dialog: root stays the owner and must live until Browse returns.
    bi.pidlRoot = root.get();
    bi.pszDisplayName = &displayName;
    bi.lpszTitle = "Search From";
    bi.ulFlags = BIF_STATUSTEXT;
    CallbackLog log;
    bool sawInitializedBeforeShow = false;
    log.onSelection = [&](TBrowseDialog* d) {
        // The first selection is the root, reported while the dialog is still being set up. At
        // that moment BFFM_INITIALIZED must already have arrived and nothing may be visible yet.
        if (log.selectedPaths.size() == 1) {
            sawInitializedBeforeShow =
                log.notifications.front() == BFFM_INITIALIZED && !d->Widget()->isVisible();
        }
        // This buffer ends with the handler, while the status text is checked later, after the
        // handler has returned.
        const QByteArray text = QByteArray::fromStdString("at " + log.selectedPaths.back());
        Application->SendMessage(d, BFFM_SETSTATUSTEXTA, 0,
                                 reinterpret_cast<LPARAM>(text.constData()));
    };
    const TItemIDListPtr chosen = Browse(bi, log, [&](TBrowseDialog* d) {
        QTreeView* view = Tree(d);
        ASSERT_NE(view, nullptr);
        // Watches the model's signals while in scope and aborts at the first inconsistency, such
        // as a wrong row count or parent.
        QAbstractItemModelTester tester(view->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(d->Widget()->findChild<QLabel*>("Title")->text(), "Search From");
        EXPECT_TRUE(d->Widget()->isVisible());
        // The dialog holds up its caller without being modal in Qt's sense, so other windows stay
        // usable.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QModelIndex top = view->model()->index(0, 0);
        EXPECT_EQ(top.data().toString(), "root");
        // Subfolders arrive after the dialog has opened, so the rows are waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(top) == 2; }, 5000));
        EXPECT_EQ(view->model()->index(0, 0, top).data().toString(), "alpha");
        EXPECT_EQ(view->model()->index(1, 0, top).data().toString(), "beta");

        // Down moves the highlight from the root to its first child.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(log.selectedPaths.back(), tree.Path("alpha"));
        auto* status = d->Widget()->findChild<QLabel*>("StatusText");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString::fromStdString("at " + tree.Path("alpha")));
        EXPECT_EQ(d->StatusText(), status->text());
        // alpha is still collapsed, so the next row down is beta and not alpha's subfolder inner.
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(log.selectedPaths.back(), tree.Path("beta"));
        Button(d, "OK")->click();
    });
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(sawInitializedBeforeShow);
    EXPECT_EQ(std::count(log.notifications.begin(), log.notifications.end(), BFFM_INITIALIZED), 1);
    EXPECT_EQ(log.selectedPaths,
              (std::vector<std::string>{tree.Root(), tree.Path("alpha"), tree.Path("beta")}));
    for (LPARAM data : log.data) {
        EXPECT_EQ(data, reinterpret_cast<LPARAM>(&log));
    }
    std::string path;
    EXPECT_TRUE(SHGetPathFromIDList(chosen.get(), path));
    EXPECT_EQ(path, tree.Path("beta"));
    EXPECT_EQ(displayName, "beta");
    // On success the structure also carries back the image of the chosen item, here that of a
    // plain folder.
    EXPECT_EQ(bi.iImage, siFolder);
}

TEST_F(ShellBrowseTest, CancelReturnsNothingAndLeavesTheDisplayName) {
    test::TTempTree tree;
    const TItemIDListPtr root = Folder(tree.Root());
    QString displayName = "unchanged";
    BROWSEINFO bi;
    bi.pidlRoot = root.get();
    bi.pszDisplayName = &displayName;
    CallbackLog log;
    const TItemIDListPtr chosen = Browse(bi, log, [](TBrowseDialog* d) {
        // Without BIF_STATUSTEXT there is no status area, but the text is still taken.
        EXPECT_FALSE(d->HasStatusArea());
        EXPECT_EQ(d->Widget()->findChild<QLabel*>("StatusText"), nullptr);
        const char text[] = "kept";
        Application->SendMessage(d, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(d->StatusText(), "kept");
        // Escape must count as a cancel, giving a null result and leaving displayName as it was.
        QTest::keyClick(Tree(d), Qt::Key_Escape);
    });
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(displayName, "unchanged");
}

TEST_F(ShellBrowseTest, DesktopRootHoldsDesktopHomeAndFileSystem) {
    // Created before the dialog opens, since the virtual desktop lists this folder as its first
    // child.
    home_.Folder("Desktop");
    BROWSEINFO bi; // no root: the desktop
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    QString displayName;
    bi.pszDisplayName = &displayName;
    CallbackLog log;
    const TItemIDListPtr chosen = Browse(bi, log, [&](TBrowseDialog* d) {
        QTreeView* view = Tree(d);
        const QModelIndex top = view->model()->index(0, 0);
        EXPECT_EQ(top.data().toString(), "Desktop");
        // The root at the top is a virtual item called Desktop, not the folder of that name below
        // it, so its path is empty.
        ASSERT_EQ(log.selectedKinds.back(), TShellItemKind::Desktop);
        EXPECT_EQ(log.selectedPaths.back(), "");
        // A virtual item cannot be confirmed when only file-system folders may be.
        EXPECT_FALSE(Button(d, "OK")->isEnabled());
        // Checked without waiting: unlike the folders in the other tests, the virtual root must
        // have its children at once.
        ASSERT_EQ(view->model()->rowCount(top), 3);
        EXPECT_EQ(view->model()->index(0, 0, top).data().toString(), "Desktop");
        EXPECT_EQ(view->model()->index(1, 0, top).data().toString(), "Home");
        EXPECT_EQ(view->model()->index(2, 0, top).data().toString(), "File System");
        // Moving the current index reports the selection just as a key does, so the log can be
        // read on the next line.
        view->setCurrentIndex(view->model()->index(1, 0, top));
        EXPECT_EQ(log.selectedPaths.back(), home_.Root());
        EXPECT_TRUE(Button(d, "OK")->isEnabled());
        // The handler may overrule the dialog.
        Application->SendMessage(d, BFFM_ENABLEOK, 0, 0);
        EXPECT_FALSE(Button(d, "OK")->isEnabled());
        // Enabled again so that Return has an OK to trigger.
        Application->SendMessage(d, BFFM_ENABLEOK, 0, 1);
        QTest::keyClick(view, Qt::Key_Return);
    });
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Path, home_.Root());
    EXPECT_EQ(displayName, "Home");
    EXPECT_EQ(bi.iImage, siHome);
}

TEST_F(ShellBrowseTest, VirtualItemIsChosenWithoutPathWhenAnyItemMayBe) {
    PItemIDList raw = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &raw), S_OK);
    // Takes ownership of the list received through raw, which is why success is asserted first.
    const TItemIDListPtr root(raw);
    BROWSEINFO bi;
    bi.pidlRoot = root.get();
    CallbackLog log;
    const TItemIDListPtr chosen = Browse(bi, log, [&](TBrowseDialog* d) {
        QTreeView* view = Tree(d);
        const QModelIndex top = view->model()->index(0, 0);
        EXPECT_EQ(top.data().toString(), "Computer");
        // The root file system is always among the volumes.
        ASSERT_GE(view->model()->rowCount(top), 1);
        EXPECT_EQ(view->model()->index(0, 0, top).data().toString(), "File System");
        // Without BIF_RETURNONLYFSDIRS in the flags, an item that has no path can be confirmed
        // too.
        Button(d, "OK")->click();
    });
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Kind, TShellItemKind::Volumes);
    // Filled beforehand to show that a failing call empties the string rather than leaving old
    // content in it.
    std::string path = "stale";
    EXPECT_FALSE(SHGetPathFromIDList(chosen.get(), path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(bi.iImage, siComputer);
}

TEST_F(ShellBrowseTest, HugeFolderIsReadWithoutHoldingUpTheDialog) {
    test::TTempTree tree;
    constexpr int kFolders = 3000;
    // Created from 3000 down to 1, so that creation order cannot pass for sorted order below.
    for (int i = kFolders; i >= 1; --i) {
        tree.Folder("big/d" + std::to_string(i));
    }
    tree.Folder("empty");
    const TItemIDListPtr root = Folder(tree.Root());
    BROWSEINFO bi;
    bi.pidlRoot = root.get();
    CallbackLog log;
    Browse(bi, log, [&](TBrowseDialog* d) {
        QAbstractItemModel* model = Tree(d)->model();
        const QModelIndex top = model->index(0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(top) == 2; }, 10000));
        const QModelIndex big = model->index(0, 0, top);
        const QModelIndex empty = model->index(1, 0, top);
        ASSERT_EQ(big.data().toString(), "big");

        // The request returns before the folder is read: a worker reads it.
        ASSERT_TRUE(model->canFetchMore(big));
        model->fetchMore(big);
        // Still empty straight after the request; rows here would mean the folder had been read on
        // this thread.
        EXPECT_EQ(model->rowCount(big), 0);
        EXPECT_TRUE(model->hasChildren(big));
        // While a read is under way the model asks for no second one.
        EXPECT_FALSE(model->canFetchMore(big));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(big) > 0; }, 10000));
        // Once any row is there all 3000 must be, so they have to be added in one step.
        ASSERT_EQ(model->rowCount(big), kFolders);
        // In natural order: d2 comes before d10.
        EXPECT_EQ(model->index(0, 0, big).data().toString(), "d1");
        EXPECT_EQ(model->index(1, 0, big).data().toString(), "d2");
        // Plain text order would put d10 second, directly after d1; with numbers compared by value
        // it is tenth, at index 9.
        EXPECT_EQ(model->index(9, 0, big).data().toString(), "d10");
        EXPECT_EQ(model->index(kFolders - 1, 0, big).data().toString(),
                  QString("d%1").arg(kFolders));

        // A folder is taken to have subfolders until it has been read.
        EXPECT_TRUE(model->hasChildren(empty));
        model->fetchMore(empty);
        // The read finds nothing, so the assumed children go away and no further fetch is offered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->hasChildren(empty); }, 10000));
        EXPECT_FALSE(model->canFetchMore(empty));
    });
}

// A window of the program that is a message target, as forms are.
class TestWindow : public TWinControl, public TMessageTarget {
public:
    TestWindow() : TWinControl(nullptr, new QWidget) {
        // Without a frame the outer rectangle equals the widget's geometry, so the expected
        // numbers below need no allowance for borders.
        Widget()->setWindowFlag(Qt::FramelessWindowHint);
        // Makes the window known to the application for as long as it lives; the destructor takes
        // it out again, after which lookups must fail.
        Application->RegisterTarget(this);
    }
    ~TestWindow() override { Application->UnregisterTarget(this); }
    void Dispatch(TMessage&) override {}
};

TEST_F(ShellBrowseTest, WindowPlacementOfFormsAndTheDialog) {
    TestWindow window;
    window.Widget()->setGeometry(100, 50, 601, 401);
    window.Widget()->show();
    window.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    // The class has two bases, so the cast makes sure the comparison uses the address of the one
    // that HWND refers to.
    EXPECT_EQ(GetForegroundWindow(), static_cast<HWND>(&window));
    TRect r;
    ASSERT_TRUE(GetWindowRect(&window, &r));
    // Right and bottom are position plus size: 100 + 601 = 701 and 50 + 401 = 451.
    EXPECT_EQ(r, (TRect{100, 50, 701, 451}));
    // SWP_NOSIZE makes the two zero sizes irrelevant: 601 by 401 is kept, giving 10 + 601 = 611
    // and 20 + 401 = 421.
    ASSERT_TRUE(SetWindowPos(&window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(&window, &r));
    EXPECT_EQ(r, (TRect{10, 20, 611, 421}));
    // The reverse case: the zero position is ignored and only the size changes, so right is 10 +
    // 300 = 310.
    ASSERT_TRUE(SetWindowPos(&window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(&window, &r));
    EXPECT_EQ(r, (TRect{10, 20, 310, 220}));
    // Unknown windows have no rectangle.
    TestWindow* gone = new TestWindow;
    // Keeps the address of a window about to be destroyed. A lookup has to reject it by not
    // finding it, as nothing can be read through it any more.
    HWND stale = gone;
    delete gone;
    EXPECT_FALSE(GetWindowRect(stale, &r));
    EXPECT_FALSE(GetWindowRect(nullptr, &r));

    test::TTempTree tree;
    const TItemIDListPtr root = Folder(tree.Root());
    BROWSEINFO bi;
    bi.pidlRoot = root.get();
    CallbackLog log;
    Browse(bi, log, [&](TBrowseDialog* d) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(d->Widget()));
        EXPECT_EQ(GetForegroundWindow(), static_cast<HWND>(d));
        TRect dr;
        ASSERT_TRUE(GetWindowRect(d, &dr));
        // The dialog does have whatever frame the platform gives it, so its rectangle is compared
        // with frameGeometry, which includes that.
        EXPECT_EQ(dr.Width(), d->Widget()->frameGeometry().width());
        // The requesting window is not disabled by the dialog.
        EXPECT_TRUE(window.Widget()->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    });
}

} // namespace
