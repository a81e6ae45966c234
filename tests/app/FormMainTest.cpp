// The main window on its own: its design, and the survey driven through its buttons and
// menu over real folder trees.
#include "app/FormMain.h"

#include "app/FormAbout.h"
#include "app/survey/FileList.h"
#include "app/survey/WorkPool.h"
#include "controls/BrowseFolder.h"
#include "controls/TZelStatusBarSrc.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Announcement.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FileProbe.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/SlowFileSystem.h"
#include "tests/support/TempTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace vcl;
using namespace std::chrono_literals;

// Seconds in a day, used to turn an age in days into an access time. Ages are whole steps of 24
// hours back from now, so 200 days is 17,280,000 seconds.
constexpr std::int64_t kDay = 86400;

// Gives each test its own home folder, registry, application object and visible main window.
// Whatever the program would put before the user is caught instead: error boxes land in errors_ as
// text, message boxes in boxes_ as whole requests, and beeps are swallowed. That lets a test
// assert silence as well as messages.
class MainWindowTest : public ::testing::Test {
protected:
    // The order matters. The environment must point at the temporary home before the registry, the
    // application and the form exist, because the form derives its starting folder from HOME.
    // Derived fixtures that need more variables set them first and then call this.
    void SetUp() override {
        ASSERT_EQ(Application, nullptr) << "another test left its application object";
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        CreateSharedRegistry();
        app_ = std::make_unique<TApplication>();
        Application->SetTitle(QStringLiteral("Dormavik"));
        // Error boxes are recorded as "caption: text", so a test that expects none checks that
        // errors_ is empty, and no box waits for an answer.
        Application->ErrorBoxHook = [this](const QString& caption, const QString& text) {
            errors_.push_back(caption + ": " + text);
        };
        form_ = CreateForm<TfrmMain>(Application);
        form_->Show();
        // Mouse and key events are sent to the real widgets, so the window has to be on screen
        // before a test body starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
    }
    void TearDown() override {
        // The application goes first, while the registry it was started with still exists, which
        // is the reverse of SetUp. After this form_ points at nothing valid; the fixture borrows
        // the form and does not delete it.
        app_.reset();
        ReleaseSharedRegistry();
    }

    // One row's five texts.
    std::vector<QString> Row(int i) const {
        // The indexes follow the list's columns: 0 name, 1 path, 2 last accessed, 3 size, 4
        // compressed.
        std::vector<QString> texts;
        for (int c = 0; c < 5; ++c) {
            texts.push_back(form_->FileList().CellText(i, c));
        }
        return texts;
    }
    std::vector<QString> Names() const {
        // Names come in displayed order, so comparing the result with a literal list checks the
        // content and the sorting at once. Duplicate names are kept.
        std::vector<QString> names;
        for (int i = 0; i < form_->FileListView->ItemCount(); ++i) {
            names.push_back(form_->FileList().CellText(i, 0));
        }
        return names;
    }
    // Sends a real mouse click to the control's widget. The handler runs inside this call, so a
    // whole search or compression pass is over when it returns, and anything that must happen
    // during the pass has to be queued on a timer beforehand.
    void Click(TControl* c) { QTest::mouseClick(c->Widget(), Qt::LeftButton); }
    // Lets the event loop run and wait for input, as the program's loop does between
    // user actions.
    static void RunLoop() {
        // A nested loop that quits after 50 ms. Giving the program this idle moment is what lets
        // it put the hourglass away, and any input still queued gets delivered here too.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // A file last accessed `days` days ago.
    void Aged(test::TTempTree& tree, const std::string& relative, int days,
              std::string_view content = {}) {
        // The file has to be written before its access time is set, since creating it stamps it
        // with the present time. A value of 0 days leaves it accessed just now.
        tree.File(relative, content);
        tree.SetAccessTime(relative, std::time(nullptr) - days * kDay);
    }
    static QString Text(const std::string& bytes) { return QString::fromStdString(bytes); }
    QString HintPanel() const { return form_->ZelStatusBar1->Panels()[0]->Text(); }
    // The survey's file system from now on, slowed down.
    test::TSlowFileSystem& SlowDown(std::chrono::milliseconds folder,
                                    std::chrono::milliseconds compress) {
        // The reference and the compression target are both taken before the move, as the pointer
        // is empty afterwards. Ownership passes to the form, so the returned reference must not be
        // used once a test gives the form another file system.
        auto fs = std::make_unique<test::TSlowFileSystem>(folder, compress);
        test::TSlowFileSystem& slow = *fs;
        form_->SetCompressionTarget(slow.CompressionTarget());
        form_->SetFileSystem(std::move(fs));
        return slow;
    }
    // Presses Escape in the window `after` a survey has started; the moment goes to `at`.
    void EscapeAfter(int ms, QElapsedTimer& at) {
        // Queue this before starting the survey: the click that starts it blocks, and the timer
        // fires from the event handling done during the run. The timer object is captured by
        // reference and so must outlive the shot; it starts before the key press, so the measured
        // time includes handling the key.
        QTimer::singleShot(ms, [this, &at] {
            at.start();
            QTest::keyClick(form_->Widget(), Qt::Key_Escape);
        });
    }

    // Runs `drive` on the folder picker once it is up; cancels it if `drive` left it open.
    void WithPicker(const std::function<void(QWidget*)>& drive) {
        // Must be called before the click that opens the picker. That click blocks in the dialog's
        // own event loop, and the zero-length timer fires from inside it. The callback is copied
        // into the lambda because this method has returned by then.
        QTimer::singleShot(0, [drive] {
            QWidget* dialog = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    // The dialog is looked up by object name among the top-level windows, for up
                    // to five seconds, while events keep being processed so that it can appear.
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (w->objectName() == "BrowseForFolder" && w->isVisible()) {
                            dialog = w;
                        }
                    }
                    return dialog != nullptr;
                },
                5000);
            // A failure here leaves just the timer callback, not the test, so a test that depends
            // on the picker should also check that its callback ran.
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
            // If the callback leaves the dialog open, the click that opened it would not return
            // and the test would hang.
            if (dialog->isVisible()) {
                dialog->findChild<QPushButton*>("Cancel")->click();
            }
        });
    }

    // Members are destroyed in reverse order of declaration: the hooks first, then the application
    // if TearDown has not already freed it, and the environment and home folder last. Keep the
    // folder and variables declared ahead of whatever uses them.
    test::TTempTree home_;
    test::TScopedEnv env_;
    std::unique_ptr<TApplication> app_;
    TfrmMain* form_ = nullptr;
    std::vector<QString> errors_;
    std::vector<TMessageDlgRequest> boxes_;
    const test::TScopedOverride beep_{MessageBeepHook, [](unsigned) {}};
    // Answers mrOk at once, so a message box in the middle of a click cannot block the test.
    const test::TScopedOverride box_{MessageDlgHook, [this](const TMessageDlgRequest& r) {
                                         boxes_.push_back(r);
                                         return mrOk;
                                     }};
};

TEST_F(MainWindowTest, DesignOfTheWindow) {
    TfrmMain& f = *form_;
    EXPECT_EQ(f.Name(), "frmMain");
    EXPECT_EQ(f.Caption(), "Dormavik by Tarnwell");
    EXPECT_EQ(f.Width(), 432);
    EXPECT_EQ(f.Height(), 294);
    EXPECT_EQ(f.ClientWidth(), 424);
    EXPECT_EQ(f.Hint(), "Ready.");
    EXPECT_TRUE(f.SavePosition());
    EXPECT_TRUE(f.SaveSize());
    EXPECT_EQ(f.RegKey(), "\\Software\\Tarnwell\\Dormavik");
    EXPECT_EQ(f.Menu(), f.MainMenu1);

    // One expected control: its parent, its bounds within that parent and its tab order. A tab
    // order of -1 means that it is not checked, as for the status bar.
    struct Placed {
        TControl* control;
        TWinControl* parent;
        QRect bounds;
        int tabOrder;
    };
    // Heights are written in terms of the client height, so a wrong frame size fails in one place
    // below and not in each row. With a client height of 248 the list gets 248 - 89 - 19 = 140
    // pixels between the top panel and the status bar.
    const Placed placed[] = {
        {f.FileListView, &f, {0, 89, 424, f.ClientHeight() - 89 - 19}, 0},
        {f.Panel1, &f, {0, 0, 424, 89}, 1},
        {f.eDays, f.Panel1, {144, 8, 57, 21}, 0},
        {f.eSearch, f.Panel1, {8, 56, 201, 21}, 1},
        {f.btnBrowse, f.Panel1, {216, 56, 75, 21}, 2},
        {f.btnSearch, f.Panel1, {336, 8, 75, 25}, 3},
        {f.btnCopress, f.Panel1, {336, 40, 75, 25}, 4},
        {f.ZelStatusBar1, &f, {0, f.ClientHeight() - 19, 424, 19}, -1},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.control->Name().toStdString());
        EXPECT_EQ(p.control->Parent(), p.parent);
        EXPECT_EQ(p.control->BoundsRect(), p.bounds);
        if (p.tabOrder >= 0) {
            EXPECT_EQ(p.control->TabOrder(), p.tabOrder);
        }
        EXPECT_TRUE(p.control->Hint().isEmpty());
    }
    // The window is 294 high, which leaves 46 pixels for the frame, caption and menu bar; across,
    // 432 - 424 leaves 8 for the frame.
    EXPECT_EQ(f.ClientHeight(), 248) << "frame, caption and menu bar of the classic metrics";

    // Labels keep their place and fit their text.
    const std::pair<TLabel*, QPoint> labels[] = {
        {f.Label1, {8, 10}}, {f.Label2, {208, 10}}, {f.Label3, {8, 42}}};
    // Only the top left corner is compared, because a label that fits its text has a size that
    // depends on the font.
    for (const auto& [label, at] : labels) {
        EXPECT_EQ(label->Parent(), f.Panel1);
        EXPECT_EQ(label->BoundsRect().topLeft(), at);
    }
    EXPECT_EQ(f.Label1->Caption(), "Find files not accessed for");
    EXPECT_EQ(f.Label2->Caption(), "days.");
    EXPECT_EQ(f.Label3->Caption(), "Search From");
    EXPECT_EQ(f.eDays->Text(), "120");
    // Shows that the starting folder is built from the HOME that SetUp pointed at the temporary
    // tree.
    EXPECT_EQ(f.eSearch->Text(), Text(home_.Path("Documents/Tarnwell")));
    EXPECT_EQ(f.btnBrowse->Caption(), "Browse...");
    EXPECT_EQ(f.btnSearch->Caption(), "Search");
    EXPECT_EQ(f.btnCopress->Caption(), "Compress");
    for (TButton* b : {f.btnBrowse, f.btnSearch, f.btnCopress}) {
        EXPECT_FALSE(b->Default());
        EXPECT_FALSE(b->Cancel());
        EXPECT_EQ(b->ModalResult(), mrNone);
    }
    EXPECT_EQ(f.Panel1->Align(), TAlign::alTop);
    EXPECT_EQ(f.Panel1->BevelOuter(), TPanelBevel::bvNone);

    // The list: read-only, hot-tracking, whole-row, single selection, in name order.
    TListView& list = *f.FileListView;
    EXPECT_EQ(list.Align(), TAlign::alClient);
    EXPECT_EQ(list.ViewStyle(), TViewStyle::vsReport);
    EXPECT_TRUE(list.ReadOnly());
    EXPECT_TRUE(list.HotTrack());
    EXPECT_TRUE(list.RowSelect());
    EXPECT_FALSE(list.MultiSelect());
    EXPECT_EQ(list.SortType(), TSortType::stText);
    EXPECT_EQ(list.ItemCount(), 0);
    const std::pair<const char*, int> columns[] = {
        {"Name", 100}, {"Path", 100}, {"Last Accessed", 50}, {"Size", 50}, {"Compressed", 50}};
    ASSERT_EQ(list.Columns().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Columns().Items(i)->Caption(), columns[i].first);
        EXPECT_EQ(list.Columns().Items(i)->Width(), columns[i].second);
        EXPECT_EQ(list.Columns().Items(i)->Alignment(), TAlignment::taLeftJustify);
    }

    TZelStatusBar& bar = *f.ZelStatusBar1;
    EXPECT_FALSE(bar.SimplePanel());
    EXPECT_EQ(bar.SimpleText(), "Ready.");
    ASSERT_EQ(bar.Panels().Count(), 4);
    EXPECT_EQ(bar.Panels()[0]->Text(), "Ready.");

    EXPECT_EQ(f.BrowseFolder->Title(), "Search From");
    EXPECT_EQ(f.BrowseFolder->CallbackParam(), 0);
    EXPECT_TRUE(f.BrowseFolder->Flags().Empty());
    EXPECT_TRUE(f.BrowseFolder->ShowFullPath());
    EXPECT_EQ(f.BrowseFolder->Folder(), foDesktop);

    // The menu and its access keys.
    const TMenuItem& bar0 = f.MainMenu1->Items();
    ASSERT_EQ(bar0.Count(), 2);
    EXPECT_EQ(bar0.Items(0), f.File1);
    EXPECT_EQ(bar0.Items(1), f.Help1);
    EXPECT_EQ(f.File1->Caption(), "&File");
    ASSERT_EQ(f.File1->Count(), 3);
    EXPECT_EQ(f.File1->Items(0), f.Search1);
    EXPECT_EQ(f.File1->Items(1), f.N1);
    EXPECT_EQ(f.File1->Items(2), f.Exit1);
    EXPECT_EQ(f.Search1->Caption(), "Search");
    EXPECT_TRUE(f.N1->IsLine());
    EXPECT_EQ(f.Exit1->Caption(), "E&xit");
    EXPECT_EQ(f.Help1->Caption(), "&Help");
    ASSERT_EQ(f.Help1->Count(), 1);
    EXPECT_EQ(f.Help1->Items(0), f.About1);
    EXPECT_EQ(f.About1->Caption(), "&About...");
}

TEST_F(MainWindowTest, SearchListsTheOldFilesInNameOrder) {
    test::TTempTree tree;
    // With the default limit of 120 days, the files aged 200, 300, 400, 150 and 200 days qualify.
    // The hidden file is listed like any other, but the hidden folder is not entered, so
    // inside.txt is missing though it is old enough. The files aged 0 and 100 days are too recent.
    Aged(tree, "cherry.txt", 200, "12345");
    Aged(tree, "alpha/banana.txt", 300, std::string(1234, 'x'));
    Aged(tree, "alpha/apple.txt", 400);
    Aged(tree, "zeta/banana.txt", 150, "z");
    Aged(tree, ".hidden.txt", 200);
    Aged(tree, ".hiddenfolder/inside.txt", 200);
    Aged(tree, "fresh.txt", 0);
    Aged(tree, "zeta/just-too-new.txt", 100);
    form_->eSearch->SetText(Text(tree.Root()));

    Click(form_->btnSearch);
    // The hourglass stays up until the program next goes idle.
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    RunLoop();
    EXPECT_EQ(Screen->Cursor(), crDefault);

    const std::vector<QString> names = {".hidden.txt", "apple.txt", "banana.txt", "banana.txt",
                                        "cherry.txt"};
    ASSERT_EQ(Names(), names);
    // Formats the expected date with the same library functions as the program's dates, so the
    // test does not depend on the date format in force.
    auto day = [](std::int64_t secondsAgo) {
        return vcl::DateToStr(vcl::DayNumberFromUnixSeconds(std::time(nullptr) - secondsAgo));
    };
    const std::string root = tree.Root() + "/";
    // apple.txt was created without content: an empty file shows a blank size, not 0. The path
    // column holds the folder with its trailing slash and without the file name.
    EXPECT_EQ(Row(1),
              (std::vector<QString>{"apple.txt", Text(root + "alpha/"), day(400 * kDay), "", ""}));
    EXPECT_EQ(Row(4), (std::vector<QString>{"cherry.txt", Text(root), day(200 * kDay), "5", ""}));
    const QString big = vcl::FormatFloat("#,#", 1234);
    // Two rows of the same name; which comes first is the sort's business.
    const std::vector<QString> a = Row(2), b = Row(3);
    EXPECT_NE(a[1], b[1]);
    // The size is chosen by the row's folder, so the check holds in either order: the banana.txt
    // in alpha has 1,234 bytes and the one in zeta has 1.
    for (const auto& r : {a, b}) {
        EXPECT_EQ(r[3], r[1] == Text(root + "alpha/") ? big : QString("1"));
    }
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(boxes_.empty()) << "a scan shows no message";

    // The menu's Search does the same; a click on a header leaves the order alone.
    form_->Search1->Click();
    EXPECT_EQ(Names(), names);
    QHeaderView* header = form_->FileListView->View()->horizontalHeader();
    // Lands ten pixels into section 3, the size column, which keeps clear of the border where a
    // press would start resizing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
    EXPECT_EQ(Names(), names);

    // A day count of 0 lists everything accessed before today; text that is no number
    // counts as 0.
    for (const char* days : {"0", "abc"}) {
        // Six rows are the five from before plus just-too-new.txt. fresh.txt was accessed today,
        // so even a limit of 0 leaves it out, and the hidden folder is still skipped.
        form_->eDays->SetText(days);
        Click(form_->btnSearch);
        EXPECT_EQ(form_->FileListView->ItemCount(), 6) << days;
    }
    // A folder that does not exist lists nothing and says nothing.
    form_->eSearch->SetText(Text(tree.Path("missing")));
    Click(form_->btnSearch);
    EXPECT_EQ(form_->FileListView->ItemCount(), 0);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindowTest, PinnedTodayDecidesWhatIsOldEnough) {
    auto clock = std::make_unique<test::TFakeClock>(os::TLocalDateTime{2024, 5, 20, 12, 0, 0, 0});
    // Keeps a way to move the date after the form has taken ownership of the clock.
    test::TFakeClock& today = *clock;
    form_->SetClock(std::move(clock));
    test::TTempTree tree;
    // 2024-01-21 is 120 days before 2024-05-20: not yet older than 120 days.
    tree.File("old.txt", "123");
    tree.SetAccessTime("old.txt", test::UtcSeconds(2024, 1, 20, 12));
    tree.File("edge.txt");
    // Noon UTC falls on the same calendar date in any time zone less than twelve hours away, so
    // the day counts hold wherever the test runs.
    tree.SetAccessTime("edge.txt", test::UtcSeconds(2024, 1, 21, 12));
    form_->eDays->SetText("120");

    // Examining a single file adds a row if the file is old enough and does not clear the list.
    // That is why old.txt is still there when edge.txt joins it further down, while the later
    // search rebuilds the list and yields two rows, not four.
    form_->ExamineFile(tree.Path("old.txt"));
    form_->ExamineFile(tree.Path("edge.txt"));
    // The limit is strict: 20 January lies 121 days back and is listed, while 21 January lies
    // exactly 120 days back and is not.
    ASSERT_EQ(Names(), std::vector<QString>{"old.txt"});
    EXPECT_EQ(Row(0), (std::vector<QString>{"old.txt", Text(tree.Root() + "/"),
                                            DateToStr(DayNumberFromCivil(2024, 1, 20)), "3", ""}));

    // A day later the edge file is old enough, for the one-file test and for the walk alike.
    today.Set({2024, 5, 21, 0, 0, 1, 0});
    form_->ExamineFile(tree.Path("edge.txt"));
    EXPECT_EQ(Names(), (std::vector<QString>{"edge.txt", "old.txt"}));
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    EXPECT_EQ(Names(), (std::vector<QString>{"edge.txt", "old.txt"}));
    // Two seconds earlier than the previous setting, but on the day before, and edge.txt drops out
    // again. Calendar dates decide the age, not the hours elapsed.
    today.Set({2024, 5, 20, 23, 59, 59, 0});
    Click(form_->btnSearch);
    EXPECT_EQ(Names(), std::vector<QString>{"old.txt"});
}

TEST_F(MainWindowTest, BrowseEmptiesTheListAndCancelKeepsTheFolder) {
    test::TTempTree tree;
    Aged(tree, "old.txt", 500);
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    ASSERT_EQ(form_->FileListView->ItemCount(), 1);

    // Expectations inside the callback would be skipped without notice if the picker did not open,
    // so the flag proves that they ran.
    bool shown = false;
    WithPicker([&](QWidget* dialog) {
        shown = true;
        // The list is already empty while the picker is up.
        EXPECT_EQ(form_->FileListView->ItemCount(), 0);
        dialog->findChild<QPushButton*>("Cancel")->click();
    });
    Click(form_->btnBrowse);
    EXPECT_TRUE(shown);
    // Cancelling keeps the folder text but does not bring the rows back: the list was emptied
    // before the picker opened.
    EXPECT_EQ(form_->eSearch->Text(), Text(tree.Root()));
    EXPECT_EQ(form_->FileListView->ItemCount(), 0);

    // Compress then has nothing to do.
    Click(form_->btnCopress);
    EXPECT_TRUE(boxes_.empty());

    // Choosing the desktop itself, an item without a path, empties the folder field.
    WithPicker([](QWidget* dialog) {
        auto* folders = dialog->findChild<QTreeView*>("FolderTree");
        ASSERT_NE(folders, nullptr);
        // The first row at the top of the tree is the desktop.
        folders->setCurrentIndex(folders->model()->index(0, 0));
        dialog->findChild<QPushButton*>("OK")->click();
    });
    Click(form_->btnBrowse);
    EXPECT_EQ(form_->eSearch->Text(), "");
    // An empty folder text walks nothing.
    Click(form_->btnSearch);
    EXPECT_EQ(form_->FileListView->ItemCount(), 0);
    EXPECT_TRUE(errors_.empty());
}

// The window's list orders names as LC_COLLATE says, unless LC_ALL says otherwise.
struct CollationCase {
    const char* Name;
    const char* Collate;
    // nullptr stands for LC_ALL not being set at all, which lets LC_COLLATE decide.
    const char* All;
    // The expected order of a.txt and B.txt. Linguistic collation puts a before B, while the C
    // locale compares bytes, and B (0x42) comes before a (0x61).
    std::vector<QString> Names;
};

class MainWindowCollationTest : public MainWindowTest,
                                public ::testing::WithParamInterface<CollationCase> {
protected:
    // The variables must be in place before the base SetUp creates the application and the window.
    // LANG is fixed so that collation alone varies between the cases, and LC_ALL is removed when a
    // case has none, because a value inherited from the shell would override LC_COLLATE.
    void SetUp() override {
        env_.Set("LANG", "C.UTF-8");
        env_.Set("LC_COLLATE", GetParam().Collate);
        if (GetParam().All != nullptr) {
            env_.Set("LC_ALL", GetParam().All);
        } else {
            env_.Unset("LC_ALL");
        }
        MainWindowTest::SetUp();
    }
};

TEST_P(MainWindowCollationTest, SearchSortsInTheCollationLocale) {
    test::TTempTree tree;
    Aged(tree, "a.txt", 200);
    Aged(tree, "B.txt", 200);
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    EXPECT_EQ(Names(), GetParam().Names);
}

// AllC repeats the en_US collation of EnUs but adds LC_ALL, so its reversed order proves which
// variable wins. Each case's name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, MainWindowCollationTest,
    ::testing::Values(CollationCase{"EnUs", "en_US.UTF-8", nullptr, {"a.txt", "B.txt"}},
                      CollationCase{"AllC", "en_US.UTF-8", "C.UTF-8", {"B.txt", "a.txt"}},
                      CollationCase{"C", "C.UTF-8", nullptr, {"B.txt", "a.txt"}}),
    [](const ::testing::TestParamInfo<CollationCase>& param) { return param.param.Name; });

TEST_F(MainWindowTest, HelpAboutShowsTheAboutBoxModally) {
    QString caption;
    // Queued first because the menu click blocks while the box is modal; the timer then fires
    // inside the box's loop and closes it with OK. If no modal box is found, the caption stays
    // empty and the check after the click fails.
    QTimer::singleShot(0, [&] {
        for (TForm* f : Application->Forms()) {
            if (auto* box = dynamic_cast<TAboutBox*>(f); box != nullptr && box->Modal()) {
                caption = box->Caption();
                box->OKButton->Click();
            }
        }
    });
    form_->About1->Click();
    EXPECT_EQ(caption, "About Dormavik");
    for (TForm* f : Application->Forms()) {
        EXPECT_EQ(dynamic_cast<TAboutBox*>(f), nullptr) << "the box is freed when it closes";
    }
}

TEST_F(MainWindowTest, ASearchShowsProgressAndEscapeStopsItWithTheRowsSoFar) {
    test::TTempTree tree;
    constexpr int kFolders = 30;
    // Thirty folders, d100 to d129, with two old files each, make 60 rows. The fixed three digits
    // let the test recognise any of these folders by "/d1" in the progress text.
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = "d" + std::to_string(100 + i) + "/";
        Aged(tree, folder + "a" + std::to_string(i) + ".txt", 300);
        Aged(tree, folder + "b" + std::to_string(i) + ".txt", 300);
    }
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    ASSERT_EQ(form_->FileListView->ItemCount(), 2 * kFolders);
    EXPECT_EQ(HintPanel(), "Search done: 60 files listed of 60 examined.");

    test::TSlowFileSystem& slow = SlowDown(60ms, 0ms);
    form_->SetThreads(1); // folder by folder, so the rows kept are those of the folders opened
    int searches = 0;
    // Counts the clicks that reach the handler and passes them on to the real one, so a click
    // dropped during the run leaves the count at 1.
    form_->btnSearch->OnClick = [&](TObject* Sender) {
        ++searches;
        form_->btnSearchClick(Sender);
    };
    int rowsWhileBusy = -1;
    QString progress;
    // A few folders in, the walk waits for the test, so it is surely busy when Escape comes.
    slow.HoldAfter(5, -1);
    QElapsedTimer escape;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Polls from within the running search until the walk is held and the status bar already
        // names one of the numbered folders. Both are needed: the hold may begin before the panel
        // has caught up.
        if (!slow.Holding() || !HintPanel().contains(QStringLiteral("/d1"))) {
            return;
        }
        watch.stop();
        // These values have to be captured here, because the click that started the search does
        // not return until the search has stopped.
        rowsWhileBusy = form_->FileListView->ItemCount();
        progress = HintPanel();
        Click(form_->btnSearch);                                      // dropped, not run afterwards
        QTest::keyClick(form_->Widget(), Qt::Key_F, Qt::AltModifier); // nor the menu
        escape.start();
        QTest::keyClick(form_->Widget(), Qt::Key_Escape);
        // Released only after Escape has been sent. Releasing earlier could let the walk go on
        // before the stop was requested, and not releasing would leave it waiting.
        slow.Release();
    });
    watch.start();
    Click(form_->btnSearch);
    // Time from the key press to the return of the click. It means something only if the watcher
    // pressed Escape, which the isValid check below confirms.
    const qint64 stopped = escape.elapsed();

    EXPECT_EQ(rowsWhileBusy, 0) << "the old rows go at once";
    EXPECT_TRUE(progress.startsWith("Searching: ")) << progress.toStdString();
    EXPECT_TRUE(progress.contains(" examined, ") && progress.contains(" listed: "))
        << progress.toStdString();
    EXPECT_TRUE(progress.contains("/d1")) << "the folder being read: " << progress.toStdString();
    ASSERT_TRUE(escape.isValid()) << "Escape was pressed";
    // A generous bound, meant to catch a stop that hangs and not to measure speed.
    EXPECT_LT(stopped, 30000);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);

    const int kept = form_->FileListView->ItemCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2 * kFolders);
    EXPECT_EQ(HintPanel(), QStringLiteral("Search stopped: %1 files kept.").arg(kept));
    // The rows are those of the folders read so far: both files of each folder left
    // behind, and of the folder being read at most its two.
    const std::vector<std::string> opened = slow.OpenedFolders();
    // The first folder opened is the root, which holds no files itself, so at least one more must
    // have been opened for any row to exist.
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), tree.Root() + "/"), 1)
        << "the second click ran no second search";
    // A multiset, because both files of a folder share the same path and the count per folder is
    // what matters.
    std::multiset<std::string> paths;
    for (int i = 0; i < kept; ++i) {
        paths.insert(form_->FileList().Row(i).Path().toStdString());
    }
    // Skips the root at index 0 and the last folder, which may have been cut short. With the root
    // and five folders opened, indexes 1 to 4 must have two rows each.
    for (std::size_t i = 1; i + 1 < opened.size(); ++i) {
        EXPECT_EQ(paths.count(opened[i]), 2u) << opened[i];
    }
    // The same example in total: apart from rows of the last folder, 2 * (6 - 2) = 8 rows must
    // remain, so no row comes from a folder that was not opened.
    EXPECT_EQ(static_cast<std::size_t>(kept) - paths.count(opened.back()), 2 * (opened.size() - 2));
    // In name order.
    std::vector<QString> names = Names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    }));

    // Gives a click or key press wrongly kept back during the search the chance to run now, before
    // the count is checked.
    RunLoop();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(HintPanel(), QStringLiteral("Search stopped: %1 files kept.").arg(kept))
        << "the note stays until the hint changes";
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(boxes_.empty());

    // The next search that runs to its end says so, not what the stopped one did.
    form_->SetFileSystem(std::make_unique<os::TLocalFileSystem>());
    Click(form_->btnSearch);
    EXPECT_EQ(HintPanel(), "Search done: 60 files listed of 60 examined.");
}

TEST_F(MainWindowTest, TheEndOfASearchIsAnnouncedOnceFromTheStatusBar) {
    std::vector<std::pair<QWidget*, QString>> heard;
    // Collects each announcement with the widget it came from. The override is scoped, so the hook
    // lasts no longer than this test.
    const test::TScopedOverride hook(vcl::AnnounceHook,
                                     [&](QWidget* source, const QString& text, vcl::TPoliteness p) {
                                         EXPECT_EQ(p, vcl::TPoliteness::Polite);
                                         heard.emplace_back(source, text);
                                     });
    test::TTempTree tree;
    Aged(tree, "a.txt", 300);
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    // A late or repeated announcement would arrive during this loop and make the count exceed one.
    RunLoop();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, form_->ZelStatusBar1->Widget());
    EXPECT_EQ(heard[0].second, "Search done: 1 file listed of 1 examined.");
}

TEST_F(MainWindowTest, TheHintPanelSaysWhatTheRunDidInTheLocalesGroups) {
    test::TTempTree tree;
    // A thousand old files over ten folders, and below five files accessed today. The counts 1,000
    // and 1,005 are large enough to need a group separator, and they differ because fresh files
    // are examined but not listed.
    for (int i = 0; i < 1000; ++i) {
        Aged(tree, "d" + std::to_string(i % 10) + "/f" + std::to_string(i), 300);
    }
    for (int i = 0; i < 5; ++i) {
        Aged(tree, "new" + std::to_string(i), 0);
    }
    // Nothing listed, nothing to compress.
    Click(form_->btnCopress);
    EXPECT_EQ(HintPanel(), "Nothing to compress: the list is empty.");
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    EXPECT_EQ(HintPanel(), "Search done: 1,000 files listed of 1,005 examined.");
    // The default locale is shared by the whole process, so it is put back straight after the
    // search and before the check. The text keeps its German grouping because it was made during
    // the search.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Click(form_->btnSearch);
    QLocale::setDefault(before);
    EXPECT_EQ(HintPanel(), "Search done: 1.000 files listed of 1.005 examined.");
}

TEST_F(MainWindowTest, TheFolderBeingReadIsFittedToTheHintPanel) {
    test::TTempTree tree;
    // Sixty characters make the path too long for the panel at the design width of 432 but leave
    // it short enough to fit at 1200.
    const std::string longName(60, 'x');
    for (int i = 0; i < 20; ++i) {
        Aged(tree, longName + "/d" + std::to_string(100 + i) + "/old.txt", 300);
    }
    form_->eSearch->SetText(Text(tree.Root()));
    SlowDown(60ms, 0ms);
    form_->SetThreads(1); // folder by folder: the walk lasts past the first look
    for (const int width : {432, 1200}) {
        SCOPED_TRACE(width);
        form_->SetWidth(width);
        QString progress;
        // Both shots fall inside the walk: 22 folders at 60 ms each take about 1.3 seconds, the
        // text is read at 500 ms and Escape follows at 700 ms. By the first shot the walk is past
        // the root and the long folder and among the numbered ones.
        QTimer::singleShot(500, [&] { progress = HintPanel(); });
        QElapsedTimer escape;
        EscapeAfter(700, escape);
        Click(form_->btnSearch);
        ASSERT_TRUE(progress.startsWith("Searching: ")) << progress.toStdString();
        // Within the panel's frame, and the end of the folder, the one being read, kept.
        const QFontMetrics metrics(form_->ZelStatusBar1->Widget()->font());
        EXPECT_LE(metrics.horizontalAdvance(progress),
                  form_->ZelStatusBar1->PanelRect(0).width() - 8)
            << progress.toStdString();
        // The folder is what follows the last colon and space; the 2 skips those two characters.
        const QString folder = progress.mid(progress.lastIndexOf(": ") + 2);
        EXPECT_TRUE(folder.endsWith("/")) << progress.toStdString();
        // At the narrow width the path loses its beginning and starts with an ellipsis (U+2026),
        // so the folder being read stays visible. At the wide one it appears from the root on.
        if (width == 432) {
            EXPECT_TRUE(folder.startsWith(QChar(0x2026))) << progress.toStdString();
            EXPECT_TRUE(folder.contains(QRegularExpression("/d1[0-9][0-9]/$")))
                << progress.toStdString();
        } else {
            EXPECT_TRUE(folder.startsWith(Text(tree.Root() + "/" + longName + "/d1")))
                << progress.toStdString();
        }
    }
}

TEST_F(MainWindowTest, ANoatimeMountIsToldOfOncePerMount) {
    const char* noatime = std::getenv("DORMAVIK_NOATIME_DIR");
    const std::string relatime = test::Ext4Dir();
    if (noatime == nullptr || *noatime == '\0' || relatime.empty()) {
        GTEST_SKIP() << "needs the test volumes (DORMAVIK_NOATIME_DIR, DORMAVIK_EXT4_DIR); run "
                        "under scripts/with-volumes";
    }
    // Two folders on the same noatime mount, to show that the notice is tied to the mount and not
    // to the folder searched.
    test::TTempTree quiet(noatime);
    Aged(quiet, "one/old.txt", 300);
    Aged(quiet, "two/old.txt", 300);
    test::TTempTree usual(relatime);
    Aged(usual, "old.txt", 300);

    // The ordinary volume is searched first as a control, while no notice has been given yet.
    form_->eSearch->SetText(Text(usual.Root()));
    Click(form_->btnSearch);
    EXPECT_TRUE(boxes_.empty()) << "relatime records access times";

    // Written to today: under noatime that leaves the access time where it was.
    {
        // The inner scope closes the stream, so the appended text is written out before the search
        // looks at the file.
        std::ofstream append(quiet.Path("one/old.txt"), std::ios::app);
        append << "more";
    }
    form_->eSearch->SetText(Text(quiet.Path("one")));
    Click(form_->btnSearch);
    EXPECT_EQ(form_->FileListView->ItemCount(), 1) << "listed all the same, though changed today";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Type, TMsgDlgType::mtInformation);
    for (const QString& part : {Text(noatime), QString("noatime"), QString("relatime"),
                                QString("neither reading nor writing it moves that time"),
                                QString("even if they were read or changed since")}) {
        EXPECT_TRUE(boxes_[0].Text.contains(part)) << part.toStdString();
    }
    EXPECT_FALSE(boxes_[0].Text.contains("not changed")) << "writing does not move it";
    // Once per mount while the program runs: another folder of it says nothing more.
    form_->eSearch->SetText(Text(quiet.Path("two")));
    Click(form_->btnSearch);
    form_->eSearch->SetText(Text(quiet.Root()));
    // Searching the root finds both old files, so the silence does not come from an empty result.
    Click(form_->btnSearch);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(form_->FileListView->ItemCount(), 2);
}

// Compression needs the btrfs test volume.
class MainWindowCompressTest : public MainWindowTest {
protected:
    // The tree is held by pointer because its volume is known only at this point, after the base
    // fixture has set up the window.
    void SetUp() override {
        MainWindowTest::SetUp();
        REQUIRE_BTRFS(volume);
        tree_ = std::make_unique<test::TTempTree>(volume);
    }
    // Flagged, and the whole data held compressed: a single encoded extent is not enough.
    static bool Compressed(const std::string& path) {
        // The inode flag by itself says that compression is wanted, not that the data already on
        // disk is compressed, so the extents are examined as well. A file without extents is
        // rejected, since 0 encoded of 0 would otherwise pass.
        const auto flags = test::InodeFlags(path);
        if (!flags || (*flags & FS_COMPR_FL) == 0) {
            return false;
        }
        const test::TExtentReport extents = test::Extents(path);
        return extents.Extents > 0 && extents.Encoded == extents.Extents;
    }
    std::unique_ptr<test::TTempTree> tree_;
};

TEST_F(MainWindowCompressTest, CompressMarksEveryListedFileAndKeepsItsContents) {
    const std::string text = test::CompressibleText(256 * 1024);
    // b.txt lies in the folder walked first, a.txt in a subfolder: a.txt is asked first.
    Aged(*tree_, "b.txt", 300, text);
    Aged(*tree_, "sub/a.txt", 300, text);
    Aged(*tree_, "sub/c.txt", 300, text);
    Aged(*tree_, "fresh.txt", 0, text);
    // btrfs allocates extents when data is written back, so the files are synced to have real,
    // uncompressed extents on disk before the pass.
    for (const char* f : {"b.txt", "sub/a.txt", "sub/c.txt", "fresh.txt"}) {
        test::SyncFile(tree_->Path(f));
    }
    form_->eSearch->SetText(Text(tree_->Root()));
    Click(form_->btnSearch);
    ASSERT_EQ(Names(), (std::vector<QString>{"a.txt", "b.txt", "c.txt"}));
    form_->FileListView->SetSelected(1); // a selection changes nothing

    Click(form_->btnCopress);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    // The pass says what it did.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Caption, "Information");
    EXPECT_EQ(boxes_[0].Type, TMsgDlgType::mtInformation);
    // Units are decimal: three files of 262,144 bytes make 786,432 bytes, shown as 786.4 KB.
    EXPECT_TRUE(boxes_[0].Text.startsWith("Compressed 3 files (786.4 KB). Free space on "))
        << boxes_[0].Text.toStdString();
    EXPECT_EQ(HintPanel(), "Compression done: 3 of 3 files compressed.");
    // The rows are not changed by the pass; the next scan sees the compression.
    EXPECT_EQ(Row(0)[4], "");
    Click(form_->btnSearch);
    ASSERT_EQ(form_->FileListView->ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Row(i)[4], "Compressed");
    }
    // (Reading the files below makes them recently accessed.)
    for (const char* f : {"b.txt", "sub/a.txt", "sub/c.txt"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(Compressed(tree_->Path(f)));
        EXPECT_EQ(test::ReadAll(tree_->Path(f)), text);
    }
    // fresh.txt has the same content but was not listed, so the pass must have left it alone.
    EXPECT_FALSE(Compressed(tree_->Path("fresh.txt")));
}

TEST_F(MainWindowCompressTest, AFailingRowStopsThePassWithTheWarning) {
    // Large enough to compress: a few bytes stay inline, as they are.
    const std::string text = test::CompressibleText(64 * 1024);
    // In list order the three names give one file compressed before the failure, the failing one,
    // and one after it that must stay untouched.
    Aged(*tree_, "a.txt", 300, text);
    Aged(*tree_, "b.txt", 300, text);
    Aged(*tree_, "c.txt", 300, text);
    form_->eSearch->SetText(Text(tree_->Root()));
    Click(form_->btnSearch);
    ASSERT_EQ(form_->FileListView->ItemCount(), 3);
    // Deleted since the scan.
    ASSERT_EQ(std::remove(tree_->Path("b.txt").c_str()), 0);

    Click(form_->btnCopress);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Caption, "Warning");
    EXPECT_EQ(boxes_[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes_[0].Text, Text(tree_->Path("b.txt")) + " Could Not Be Compressed.");
    EXPECT_EQ(boxes_[0].Detail,
              "It was deleted or moved after the search. 1 file was compressed before it "
              "(65.5 KB).");
    EXPECT_TRUE(Compressed(tree_->Path("a.txt")));
    EXPECT_FALSE(Compressed(tree_->Path("c.txt"))) << "rows after the failure are not visited";
    EXPECT_EQ(HintPanel(),
              "Compression stopped at a file it could not compress: 1 file compressed before it.");
    // The pass does not refresh the list, so the row of the deleted file is still there.
    EXPECT_EQ(form_->FileListView->ItemCount(), 3);
}

TEST_F(MainWindowCompressTest, EscapeStopsThePassAfterTheFilesBeingCompressed) {
    const std::string text = test::CompressibleText(64 * 1024);
    // More files than the pool rewrites at once.
    const int kFiles = static_cast<int>(TWorkPool::DefaultThreads()) * 10;
    for (int i = 0; i < kFiles; ++i) {
        // Starting at 1000 keeps the numbers at four digits for these counts, so name order is
        // also numeric order and the row index matches i.
        const std::string name = "f" + std::to_string(1000 + i) + ".txt";
        Aged(*tree_, name, 300, text);
        test::SyncFile(tree_->Path(name));
    }
    form_->eSearch->SetText(Text(tree_->Root()));
    Click(form_->btnSearch);
    ASSERT_EQ(form_->FileListView->ItemCount(), kFiles);

    // No delay on folders and 150 ms on each compression, so the pass lasts long enough to be
    // interrupted.
    test::TSlowFileSystem& slow = SlowDown(0ms, 150ms);
    // The first rewrites finish; the next wait for the test, so the pass is surely not over.
    slow.HoldAfter(-1, static_cast<int>(TWorkPool::DefaultThreads()));
    QString progress;
    // Escape once the rewrites have begun (the checks come first, however long they take).
    QTimer watch;
    watch.setInterval(20);
    // With 8 threads there are 80 files, and a matching text would be "Compressing 9 of 80:
    // f1008.txt".
    const QRegularExpression rewriting(
        QStringLiteral("^Compressing [0-9]+ of %1: f[0-9]+.txt$").arg(kFiles));
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (slow.CompressionsDone.load() > 0 && HintPanel().contains(rewriting)) {
            watch.stop();
            progress = HintPanel();
            // Escape goes in while further rewrites are held, and the release follows, so the pool
            // learns of the stop before it could work through the rest.
            QTest::keyClick(form_->Widget(), Qt::Key_Escape);
            slow.Release();
        }
    });
    watch.start();
    Click(form_->btnCopress);

    EXPECT_TRUE(progress.contains(rewriting)) << progress.toStdString();
    std::vector<std::string> asked = slow.CompressionAsked();
    ASSERT_GT(asked.size(), 0u);
    // Some files must have been left out, otherwise the pass ended by itself and the stop was not
    // tested.
    ASSERT_LT(asked.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(slow.CompressionsDone.load(), static_cast<int>(asked.size()))
        << "the files being asked were finished";
    EXPECT_EQ(HintPanel(), QStringLiteral("Compression stopped: %1 of %2 files compressed.")
                               .arg(asked.size())
                               .arg(kFiles));
    EXPECT_TRUE(boxes_.empty());
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = tree_->Path("f" + std::to_string(1000 + i) + ".txt");
        SCOPED_TRACE(path);
        // Compressed must match the request record in both directions: files asked for are fully
        // compressed, the others not at all. The contents are the same either way.
        const bool wasAsked = std::find(asked.begin(), asked.end(), path) != asked.end();
        EXPECT_EQ(Compressed(path), wasAsked);
        EXPECT_EQ(test::ReadAll(path), text);
    }
    // In list order: only rows the pool had taken before the stop were rewritten (a row
    // taken but stopped at its first piece is not), whichever thread finished first.
    const std::size_t taken = asked.size() + TWorkPool::DefaultThreads();
    for (const std::string& path : asked) {
        int row = 0;
        // Finds the file's list row by full path; the bound keeps the search from reading past the
        // last row.
        while (row < kFiles && form_->FileList().Row(row).FullPath() != path) {
            ++row;
        }
        EXPECT_LT(static_cast<std::size_t>(row), taken) << path;
    }
}

TEST_F(MainWindowTest, CompressOnAVolumeWithoutCompressionWarnsAtTheFirstRow) {
    const std::string ext4 = test::Ext4Dir();
    if (ext4.empty()) {
        GTEST_SKIP() << "no ext4 test volume (DORMAVIK_EXT4_DIR); run under scripts/with-volumes";
    }
    test::TTempTree tree(ext4);
    // one.txt sorts before two.txt, so it is the row that fails. A single warning that names it
    // shows that the pass stopped there and did not go on to the second file.
    Aged(tree, "one.txt", 300, "1");
    Aged(tree, "two.txt", 300, "2");
    form_->eSearch->SetText(Text(tree.Root()));
    Click(form_->btnSearch);
    Click(form_->btnCopress);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].Text, Text(tree.Path("one.txt")) + " Could Not Be Compressed.");
    EXPECT_EQ(boxes_[0].Detail, "The file system does not compress files (only btrfs does). No "
                                "file was compressed before it.");
}

} // namespace
