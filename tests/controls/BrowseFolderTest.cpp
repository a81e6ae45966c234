/*
 * Runs the folder dialog through its real widgets against a temporary home directory, and checks
 * the path shortening and the flag and folder tables on their own. Dialog tests go through
 * ExecuteDriven, which hooks OnInitialized, lets Execute show the dialog and then runs the test's
 * steps from the event loop. Those steps find the tree, labels and buttons by object name, wait
 * for rows to be read and press keys or buttons. Execute returns only after the dialog has closed,
 * so results and recorded events are mostly compared afterwards. The fixture redirects the
 * environment before a dialog opens and compares the item list count at the end.
 */
#include "controls/BrowseFolder.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Windows.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using vcl::HWND;
using vcl::TBrowseDialog;

// The object names here and in Press must match the dialog's own. findChild gives null for an
// unknown name, and the callers use the result at once.
QTreeView* Tree(TBrowseDialog* d) {
    return d->Widget()->findChild<QTreeView*>("FolderTree");
}
void Press(TBrowseDialog* d, const char* button) {
    d->Widget()->findChild<QPushButton*>(button)->click();
}
QModelIndex Top(TBrowseDialog* d) {
    return Tree(d)->model()->index(0, 0);
}
// The n-th child of the root, once the root has been read.
QModelIndex RootChild(TBrowseDialog* d, int row) {
    // Rows appear some time after the dialog opens, and index() for a row not yet there would be
    // invalid, so this waits until the count exceeds the wanted row: row 1 needs at least two
    // children. A timeout after ten seconds records a failure but does not stop the caller, which
    // then gets an invalid index.
    QAbstractItemModel* m = Tree(d)->model();
    const QModelIndex top = Top(d);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->rowCount(top) > row; }, 10000));
    return m->index(row, 0, top);
}

// Runs Execute; `drive` acts on the dialog once it is open and shown, and the dialog is
// cancelled afterwards if `drive` left it open (a failed assertion, say).
bool ExecuteDriven(TBrowseFolder& bf, const std::function<void(TBrowseDialog*)>& drive) {
    // The caller's own handler is kept and called first, so a test can observe OnInitialized and
    // still be driven from here.
    const TBrowserInitializedEvent own = bf.OnInitialized;
    bf.OnInitialized = [&, own](HWND hwnd, int param) {
        if (own) {
            own(hwnd, param);
        }
        // The window handle given to the events is a pointer to a polymorphic object, and the cast
        // recovers the dialog from it. ASSERT leaves just this lambda. The dialog would then stay
        // open with nobody to close it.
        auto* d = dynamic_cast<TBrowseDialog*>(hwnd);
        ASSERT_NE(d, nullptr);
        // OnInitialized comes before the dialog is visible, so the steps are queued with a zero
        // timer and run once the event loop turns. With the widget as context, the timer is
        // dropped if the widget is destroyed first. The function is copied into the inner lambda,
        // which outlives this call of the handler.
        QTimer::singleShot(0, d->Widget(), [d, drive] {
            drive(d);
            // Steps that pressed OK or Escape have already hidden the dialog. Without this Cancel,
            // steps that merely look around would leave Execute waiting for ever.
            if (d->Widget()->isVisible()) {
                Press(d, "Cancel");
            }
        });
    };
    const bool result = bf.Execute();
    // Put back so that a second run with the same object wraps the test's handler and not the
    // previous wrapper, whose captured references are dead by then.
    bf.OnInitialized = own;
    return result;
}

// Gives each dialog test an application, a private home directory and a recorder for error boxes,
// and checks for leaked item lists when the test ends.
class BrowseFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (vcl::Application == nullptr) {
            app_ = std::make_unique<vcl::TApplication>();
        }
        // Messages are collected as "caption: text" in place of a box that would wait for a click.
        // The hook captures this fixture, so TearDown removes it while the fixture still exists.
        errorBox_.emplace(vcl::Application->ErrorBoxHook,
                          [this](const QString& caption, const QString& text) {
                              errors_.push_back(caption + ": " + text);
                          });
        // Home and Documents are looked up through these variables. Pointing them into the
        // temporary tree keeps the expected names and paths independent of the account that runs
        // the tests.
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        env_.Set("XDG_DATA_HOME", home_.Path(".local/share"));
        // A baseline, because the counter is global: TearDown compares against it and does not
        // expect zero.
        allocated_ = vcl::ItemIDListsAllocated();
    }
    void TearDown() override {
        errorBox_.reset();
        // Every item list of every Execute has been freed.
        EXPECT_EQ(vcl::ItemIDListsAllocated(), allocated_);
    }

    std::unique_ptr<vcl::TApplication> app_;
    test::TTempTree home_;
    test::TScopedEnv env_;
    std::vector<QString> errors_;
    long allocated_ = 0;
    std::optional<test::TScopedOverride> errorBox_;
};

// The limit is 35 characters, filler included. A longer path keeps its first part, then the
// filler, then as many trailing parts as fit. "C:\...\Quarterly\Archive 2001" has 29 characters,
// and taking in "Reports\" would make 37, so it stops there. The last part stays even when it
// alone breaks the limit, and a path of two parts has nothing to drop and comes back unchanged.
TEST(ShortenPath, KeepsFirstPartFillerAndTheTrailingPartsThatFit) {
    struct Case {
        QString path;
        QChar separator;
        QString expected;
    };
    const QChar bs = u'\\';
    const Case cases[] = {
        {R"(C:\Data\Reports)", bs, R"(C:\Data\Reports)"},
        {R"(C:\Data\Projects\Reports\Quarterly\Archive 2001)", bs,
         R"(C:\...\Quarterly\Archive 2001)"},
        {R"(C:\An extremely long folder name that will not fit)", bs,
         R"(C:\An extremely long folder name that will not fit)"},
        {R"(C:\Data\An extremely long folder name that will not fit)", bs,
         R"(C:\...\An extremely long folder name that will not fit)"},
        {R"(C:\ab\cdefghijklmnopqrstuvwxyz0123456789)", bs,
         R"(C:\...\cdefghijklmnopqrstuvwxyz0123456789)"},
        {R"(C:\a\b\c\d\e\f\g\h\i\j\k\l\m\n\o\p\q\r)", bs, R"(C:\...\e\f\g\h\i\j\k\l\m\n\o\p\q\r)"},
        {R"(\\server\share\folder one\folder two\folder three)", bs,
         R"(\...\folder two\folder three)"},
        // Exactly 35 characters: unchanged; 36 with three parts: the second part goes.
        {R"(C:\12345678901234567890\abcdefghijk)", bs, R"(C:\12345678901234567890\abcdefghijk)"},
        {R"(C:\12345678901234567890\abcdefghijkl)", bs, R"(C:\...\abcdefghijkl)"},
        // A trailing separator gives an empty last part, which is kept.
        {R"(C:\Data\Projects\Reports\Quarterly\Archive\)", bs,
         R"(C:\...\Reports\Quarterly\Archive\)"},
        // The separator this system's dialog uses.
        {"/home/someone/Documents/Projects/Reports/Quarterly", u'/',
         "/.../Projects/Reports/Quarterly"},
        {"/home/someone/Documents/Reports", u'/', "/home/someone/Documents/Reports"},
        {"/a-first-folder-with-a-long-name/and-another-long-one", u'/',
         "/.../and-another-long-one"}, // the empty first part stays
        {"a-relative-folder-with-a-long-name/and-another-long-one", u'/',
         "a-relative-folder-with-a-long-name/and-another-long-one"}, // 2 parts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenPath(c.path, c.separator, "...", 35), c.expected) << c.path.toStdString();
    }
    // The stated lengths of the examples that grow or shrink.
    EXPECT_EQ(
        ShortenPath(R"(C:\Data\An extremely long folder name that will not fit)", bs, "...", 35)
            .size(),
        54);
    // The result can be longer than the input: dropping "ab" saves two characters and the filler
    // costs three, so 40 become 41. In the next example 34 is the closest fit, since one more part
    // with its separator would give 36.
    EXPECT_EQ(ShortenPath(R"(C:\ab\cdefghijklmnopqrstuvwxyz0123456789)", bs, "...", 35).size(), 41);
    EXPECT_EQ(ShortenPath(R"(C:\a\b\c\d\e\f\g\h\i\j\k\l\m\n\o\p\q\r)", bs, "...", 35).size(), 34);
}

// Pins the numbers handed to the shell. The bits are not simply one shifted by the ordinal:
// bfBrowseForComputer has ordinal 4 but the value 0x1000, so the mapping needs a table or an
// explicit choice. All six together give 0x000F + 0x3000 = 0x300F.
TEST(BrowseFolderMappings, FlagsAndFoldersGiveTheShellValues) {
    EXPECT_EQ(BrowseInfoShellFlags({}), 0u);
    EXPECT_EQ(BrowseInfoShellFlags({bfFileSysDirsOnly, bfDontGoBelowDomain, bfStatusText,
                                    bfFileSysAncestors, bfBrowseForComputer, bfBrowseForPrinter}),
              0x300Fu);
    const std::pair<TBrowseInfoFlags, unsigned> flags[] = {
        {bfFileSysDirsOnly, 0x0001},  {bfDontGoBelowDomain, 0x0002}, {bfStatusText, 0x0004},
        {bfFileSysAncestors, 0x0008}, {bfBrowseForComputer, 0x1000}, {bfBrowseForPrinter, 0x2000},
    };
    for (int ordinal = 0; ordinal < 6; ++ordinal) {
        const auto [flag, value] = flags[ordinal];
        EXPECT_EQ(static_cast<int>(flag), ordinal);
        EXPECT_EQ(BrowseInfoShellFlags({flag}), value) << ordinal;
    }
    EXPECT_EQ(BrowseInfoShellFlags({bfStatusText, bfFileSysDirsOnly}), 0x0005u);

    // Indexed by the ordinal of TSHFolders. The shell's numbers have gaps, so ordinal 1 maps to 2
    // and ordinal 11 to 16. The loop runs up to foTemplates, so an enumerator added before it
    // needs its entry here, or the loop reads past the array.
    const int csidls[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21};
    for (int i = 0; i <= foTemplates; ++i) {
        EXPECT_EQ(SHFolderCsidl(static_cast<TSHFolders>(i)), csidls[i]) << i;
    }
    // Both types are held to one byte. The six flags fit into the eight bits of such a set, and a
    // ninth flag would not.
    EXPECT_EQ(sizeof(TSHFolders), 1u);
    EXPECT_EQ(sizeof(TBrowseInfoFlagSet), 1u);
}

// Checks the constructor's values without running a dialog. The image index starts at 0 and not at
// a "none" value, which the cancel test below relies on too.
TEST_F(BrowseFolderTest, StartsEmptyAtTheDesktop) {
    TBrowseFolder bf(nullptr);
    EXPECT_TRUE(bf.Title().isEmpty());
    EXPECT_EQ(bf.CallbackParam(), 0);
    EXPECT_TRUE(bf.DisplayName().isEmpty());
    EXPECT_EQ(bf.ImageIndex(), 0);
    EXPECT_TRUE(bf.SelectedPath().isEmpty());
    EXPECT_TRUE(bf.Flags().Empty());
    EXPECT_FALSE(bf.ShowFullPath());
    EXPECT_EQ(bf.Folder(), foDesktop);
    EXPECT_FALSE(bf.OnInitialized);
    EXPECT_FALSE(bf.OnSelectionChanged);
}

// One object is run three times, so each run starts with the results of the one before. That shows
// which outcomes overwrite them: OK does, Escape does not.
TEST_F(BrowseFolderTest, ChoosingHandsBackPathNameAndImageAndCancelKeepsThem) {
    TBrowseFolder bf(nullptr);
    bf.SetTitle("Search From");
    EXPECT_TRUE(ExecuteDriven(bf, [](TBrowseDialog* d) {
        // Folder left at foDesktop: the tree starts at the desktop.
        EXPECT_EQ(Top(d).data().toString(), "Desktop");
        EXPECT_EQ(d->Widget()->findChild<QLabel*>("Title")->text(), "Search From");
        const QModelIndex home = RootChild(d, 0);
        ASSERT_EQ(home.data().toString(), "Home");
        Tree(d)->setCurrentIndex(home);
        Press(d, "OK");
    }));
    EXPECT_EQ(bf.SelectedPath(), QString::fromStdString(home_.Root()));
    EXPECT_EQ(bf.DisplayName(), "Home");
    EXPECT_EQ(bf.ImageIndex(), vcl::siHome);

    // Another row is selected before Escape, so results written on selection and not on OK would
    // show up in the checks below.
    EXPECT_FALSE(ExecuteDriven(bf, [](TBrowseDialog* d) {
        Tree(d)->setCurrentIndex(RootChild(d, 1));
        QTest::keyClick(Tree(d), Qt::Key_Escape);
    }));
    EXPECT_EQ(bf.SelectedPath(), QString::fromStdString(home_.Root()));
    EXPECT_EQ(bf.DisplayName(), "Home");
    EXPECT_EQ(bf.ImageIndex(), vcl::siHome);

    // A virtual item may be chosen: the path is empty then.
    EXPECT_TRUE(ExecuteDriven(bf, [](TBrowseDialog* d) { Press(d, "OK"); }));
    // The earlier home path must not linger beside the new display name: OK replaces path, name
    // and image together.
    EXPECT_TRUE(bf.SelectedPath().isEmpty());
    EXPECT_EQ(bf.DisplayName(), "Desktop");
    EXPECT_EQ(bf.ImageIndex(), vcl::siDesktop);
}

TEST_F(BrowseFolderTest, CancelBeforeAnyChoiceLeavesTheResultsEmpty) {
    TBrowseFolder bf(nullptr);
    EXPECT_FALSE(ExecuteDriven(bf, [](TBrowseDialog* d) { Press(d, "Cancel"); }));
    EXPECT_TRUE(bf.SelectedPath().isEmpty());
    EXPECT_TRUE(bf.DisplayName().isEmpty());
    EXPECT_EQ(bf.ImageIndex(), 0);
}

// The same object is reused with three folders, so a changed folder takes effect at the next
// Execute. The results are ignored because ExecuteDriven cancels each dialog.
TEST_F(BrowseFolderTest, FolderRootsTheTreeAndAMissingOneStartsAtTheDesktop) {
    home_.Folder("Documents/Reports");
    TBrowseFolder bf(nullptr);
    bf.SetFolder(foPersonal);
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        EXPECT_EQ(Top(d).data().toString(), "Documents");
        EXPECT_EQ(RootChild(d, 0).data().toString(), "Reports");
    });
    bf.SetFolder(foPrinters);
    ExecuteDriven(bf, [&](TBrowseDialog* d) { EXPECT_EQ(Top(d).data().toString(), "Desktop"); });
    bf.SetFolder(foMyComputer);
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        EXPECT_EQ(Top(d).data().toString(), "Computer");
        EXPECT_EQ(RootChild(d, 0).data().toString(), "File System");
    });
}

// Follows one selection from the tree to the event and on to the status text. Values seen inside
// the callbacks are copied out and compared after Execute, when the sequence is complete.
TEST_F(BrowseFolderTest, EventsGetTheDialogAndCallbackParamAndFullPathGoesToTheStatusLine) {
    home_.Folder("Documents/Projects/Reports/Quarterly");
    home_.Folder("Documents/Projects/Reports/Yearly");
    TBrowseFolder bf(nullptr);
    bf.SetFolder(foPersonal);
    bf.SetCallbackParam(7);
    bf.SetShowFullPath(true); // the main window's settings: no bfStatusText
    std::vector<std::pair<HWND, int>> initialized;
    std::vector<std::tuple<HWND, int, std::string>> selected;
    std::vector<QString> statusAtSelection; // the status text before the event's own update
    bf.OnInitialized = [&](HWND hwnd, int param) {
        initialized.emplace_back(hwnd, param);
        // This order is what ExecuteDriven depends on: handlers see a finished but still hidden
        // dialog.
        EXPECT_FALSE(dynamic_cast<TBrowseDialog*>(hwnd)->Widget()->isVisible());
    };
    bf.OnSelectionChanged = [&](HWND hwnd, int param, vcl::PCItemIDList item) {
        std::string path;
        // The path is taken out during the event and stored as text, so the later comparisons need
        // no item list to be alive.
        vcl::SHGetPathFromIDList(item, path);
        selected.emplace_back(hwnd, param, path);
        statusAtSelection.push_back(dynamic_cast<TBrowseDialog*>(hwnd)->StatusText());
    };
    HWND dialog = nullptr;
    QString statusAfterMove;
    // Starts as true, so the check below fails if the steps never ran.
    bool hadStatusArea = true;
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        dialog = d;
        hadStatusArea = d->HasStatusArea();
        QTreeView* view = Tree(d);
        const QModelIndex projects = RootChild(d, 0);
        view->expand(projects);
        QAbstractItemModel* m = view->model();
        // Children are read after the expansion and not during it. Each level must have its full
        // count before an index into it is taken: one folder below Projects, two below Reports.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(projects) == 1; }, 10000));
        const QModelIndex reports = m->index(0, 0, projects);
        view->expand(reports);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(reports) == 2; }, 10000));
        view->setCurrentIndex(m->index(0, 0, reports));
        statusAfterMove = d->StatusText();
    });
    ASSERT_EQ(initialized.size(), 1u);
    EXPECT_EQ(initialized[0], std::make_pair(dialog, 7));
    // One event for the root as the dialog opens and one for the move to Quarterly. Expanding the
    // two folders in between raises none.
    ASSERT_EQ(selected.size(), 2u);
    const std::string quarterly = home_.Path("Documents/Projects/Reports/Quarterly");
    EXPECT_EQ(selected[0], std::make_tuple(dialog, 7, home_.Path("Documents")));
    EXPECT_EQ(selected[1], std::make_tuple(dialog, 7, quarterly));
    // Sent on every change, though without bfStatusText nothing shows it.
    EXPECT_FALSE(hadStatusArea);
    const QString full = QString::fromStdString(quarterly);
    // Guards the test itself: with a temporary path of 35 characters or fewer nothing would be
    // shortened, and the "/.../" check below would fail for an unrelated reason.
    ASSERT_GT(full.size(), 35);
    EXPECT_EQ(statusAfterMove, ShortenPath(full, u'/', "...", 35));
    EXPECT_TRUE(statusAfterMove.startsWith("/.../")) << statusAfterMove.toStdString();
    EXPECT_TRUE(statusAfterMove.endsWith("/Quarterly"));
    // The handler runs first, then the status line follows the new item.
    EXPECT_EQ(statusAtSelection[1],
              ShortenPath(QString::fromStdString(home_.Path("Documents")), u'/', "...", 35));
}

TEST_F(BrowseFolderTest, StatusAreaShowsTheShortenedPathAndAVirtualItemEmptiesIt) {
    TBrowseFolder bf(nullptr);
    bf.SetFlags({bfStatusText});
    bf.SetShowFullPath(true);
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        auto* status = d->Widget()->findChild<QLabel*>("StatusText");
        ASSERT_NE(status, nullptr);
        Tree(d)->setCurrentIndex(RootChild(d, 0)); // Home
        EXPECT_EQ(status->text(),
                  ShortenPath(QString::fromStdString(home_.Root()), u'/', "...", 35));
        EXPECT_FALSE(status->text().isEmpty());
        // Home is the first child of the root, so one step up lands on the root. The text must be
        // cleared there, or the path of Home would stay on show.
        QTest::keyClick(Tree(d), Qt::Key_Up); // back to the Desktop item, which has no path
        EXPECT_EQ(status->text(), "");
    });
}

TEST_F(BrowseFolderTest, WithoutShowFullPathNoPathIsSentButTheEventIsRaised) {
    TBrowseFolder bf(nullptr);
    bf.SetFlags({bfStatusText});
    int selections = 0;
    bf.OnSelectionChanged = [&](HWND, int, vcl::PCItemIDList) { ++selections; };
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        Tree(d)->setCurrentIndex(RootChild(d, 0));
        EXPECT_EQ(d->StatusText(), "");
        EXPECT_EQ(d->Widget()->findChild<QLabel*>("StatusText")->text(), "");
    });
    // The root on opening and then Home. The event does not depend on ShowFullPath, which controls
    // the status text alone.
    EXPECT_EQ(selections, 2);
}

// Tries to run the same object again from inside its own open dialog, once catching the exception
// directly and once through the application's guard.
TEST_F(BrowseFolderTest, SecondExecuteWhileOpenIsRefusedAndWorksAfterwards) {
    auto form = std::unique_ptr<vcl::TForm>(vcl::CreateForm<vcl::TForm>(nullptr));
    form->SetBounds(100, 50, 400, 300);
    form->Show();
    TBrowseFolder bf(nullptr);
    bf.SetCallbackParam(3);
    std::vector<int> params;
    bf.OnSelectionChanged = [&](HWND, int param, vcl::PCItemIDList) { params.push_back(param); };
    bool refused = false;
    ExecuteDriven(bf, [&](TBrowseDialog* d) {
        // The requesting form still takes input while the dialog is open.
        EXPECT_TRUE(form->Widget()->isEnabled());
        // The dialog blocks the caller of Execute but is not modal, so a user can reach the button
        // that calls Execute again. That is why the refusal is needed.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        try {
            bf.Execute();
        } catch (const EBrowseDialogAlreadyShowing& e) {
            refused = e.Message() == "The browse dialog is already showing.";
        }
        // As a click on the form's button would: the error box shows it.
        vcl::Application->Guard(nullptr, [&] { bf.Execute(); });
        EXPECT_TRUE(d->Widget()->isVisible());
        // The open dialog still runs with this instance's settings.
        Tree(d)->setCurrentIndex(RootChild(d, 0));
    });
    EXPECT_TRUE(refused);
    // One message and not two: the first exception was caught above and never reached the
    // application, and the guard reported just the second.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], vcl::Application->Title() + ": The browse dialog is already showing.");
    // The root on opening and the later move to row 0, both with parameter 3. The two refused
    // calls raised no selection and left the running dialog's settings alone.
    EXPECT_EQ(params, (std::vector<int>{3, 3}));
    // Closed again: Execute works.
    EXPECT_TRUE(ExecuteDriven(bf, [](TBrowseDialog* d) { Press(d, "OK"); }));
}

// A second object may open its dialog while the first is still open. The log shows which handler
// and parameter served each event, so settings shared between the two would appear as a wrong name
// or number.
TEST_F(BrowseFolderTest, NestedDialogsRunWithTheirOwnSettingsAndTheOuterOnesComeBack) {
    TBrowseFolder outer(nullptr), inner(nullptr);
    outer.SetCallbackParam(1);
    inner.SetCallbackParam(2);
    std::vector<std::string> log;
    outer.OnSelectionChanged = [&](HWND, int p, vcl::PCItemIDList) {
        log.push_back("outer sel " + std::to_string(p));
    };
    inner.OnSelectionChanged = [&](HWND, int p, vcl::PCItemIDList) {
        log.push_back("inner sel " + std::to_string(p));
    };
    inner.OnInitialized = [&](HWND, int p) { log.push_back("inner init " + std::to_string(p)); };
    bool innerResult = true;
    ExecuteDriven(outer, [&](TBrowseDialog* d) {
        log.push_back("outer open");
        innerResult = ExecuteDriven(inner, [&](TBrowseDialog* innerDialog) {
            EXPECT_NE(innerDialog, d);
            Tree(innerDialog)->setCurrentIndex(RootChild(innerDialog, 0));
        });
        // Back in the outer dialog: its own handler again.
        Tree(d)->setCurrentIndex(RootChild(d, 0));
    });
    EXPECT_FALSE(innerResult);
    // The outer root is selected before the steps run, hence "outer sel 1" ahead of "outer open".
    // The inner dialog then logs its initialization, its root and the move to row 0. The last
    // entry comes after the inner dialog has closed.
    EXPECT_EQ(log, (std::vector<std::string>{"outer sel 1", "outer open", "inner init 2",
                                             "inner sel 2", "inner sel 2", "outer sel 1"}));
}

TEST_F(BrowseFolderTest, DialogOpensCentredOverTheActiveWindowAQuarterDown) {
    auto form = std::unique_ptr<vcl::TForm>(vcl::CreateForm<vcl::TForm>(nullptr));
    struct Case {
        int left, top, width, height;
    };
    // Odd sizes and a negative left edge pin the rounding. For the first form the middle is 100 +
    // 601 / 2 = 400 and the top is 50 + 401 / 4 = 150. For the second they are -37 + 166 = 129 and
    // 10 + 50 = 60. Half the dialog's width, also rounded down, is then taken from the middle.
    for (const Case c : {Case{100, 50, 601, 401}, Case{-37, 10, 333, 203}}) {
        form->SetBounds(c.left, c.top, c.width, c.height);
        form->Show();
        // The dialog is placed over the active window, so the form has to be active before
        // Execute, not just visible.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        TBrowseFolder bf(nullptr);
        vcl::TRect atInit, shown;
        bf.OnInitialized = [&](HWND hwnd, int) { vcl::GetWindowRect(hwnd, &atInit); };
        ExecuteDriven(bf, [&](TBrowseDialog* d) { vcl::GetWindowRect(d, &shown); });
        const vcl::TRect f = form->WindowRect();
        EXPECT_EQ(f, (vcl::TRect{c.left, c.top, c.left + c.width, c.top + c.height}));
        EXPECT_EQ(atInit.Left, f.Left + f.Width() / 2 - atInit.Width() / 2);
        EXPECT_EQ(atInit.Top, f.Top + f.Height() / 4);
        // The position is final when OnInitialized runs, and showing the dialog does not move it.
        EXPECT_EQ(shown, atInit);
    }
}

} // namespace
