// The main window during a long search on a real X server, driven with the real pointer
// and keyboard (xdotool): progress on the screen, a second click that does nothing, and
// Escape that stops the walk with the rows found so far.
#include "app/FormMain.h"
#include "app/survey/FileList.h"
#include "controls/TZelStatusBarSrc.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/RealWindowTest.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/SlowFileSystem.h"
#include "tests/support/TempTree.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace vcl;
using test::kEventBoundMs;
using namespace std::chrono_literals;

class FormMainBusyTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        CreateSharedRegistry();
        form_ = CreateForm<TfrmMain>(Application);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form_));
    }
    void TearDown() override {
        TRealWindowTest::TearDown();
        ReleaseSharedRegistry();
    }

    // xdotool without waiting for it: the window goes on handling events meanwhile, and the
    // test asks how it ended once the search is over.
    void XdoAsync(const QStringList& args) {
        background_.push_back(std::make_unique<test::TXdotoolInBackground>(args));
    }
    void FinishXdotool() {
        for (const auto& run : background_) {
            EXPECT_TRUE(run->Finish());
        }
    }
    QStringList ClickOn(TControl* c) const {
        const QPoint p = c->Widget()->mapToGlobal(c->Widget()->rect().center());
        return {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"};
    }
    // The hint panel as the X server shows it.
    QImage HintPanelOnScreen() const {
        QWidget* bar = form_->ZelStatusBar1->Widget();
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), form_->ZelStatusBar1->Panels()[0]->Width(),
                         bar->height())
            .toImage();
    }
    QString HintPanel() const { return form_->ZelStatusBar1->Panels()[0]->Text(); }

    const test::TScopedOverride beep_{MessageBeepHook, [](unsigned) {}};
    const test::TScopedOverride box_{MessageDlgHook,
                                     [](const TMessageDlgRequest&) { return mrOk; }};
    TfrmMain* form_ = nullptr;
    std::vector<std::unique_ptr<test::TXdotoolInBackground>> background_;
};

TEST_F(FormMainBusyTest, ProgressShowsAndEscapeStopsTheSearchWithTheRowsSoFar) {
    test::TTempTree tree;
    constexpr int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) {
        const std::string file = "d" + std::to_string(i) + "/old" + std::to_string(i) + ".txt";
        tree.File(file);
        tree.SetAccessTime(file, std::time(nullptr) - 400 * 86400);
    }
    form_->eSearch->SetText(QString::fromStdString(tree.Root()));
    // 100 ms a folder: the whole walk would last more than 4 s.
    auto slowFs = std::make_unique<test::TSlowFileSystem>(100ms, 0ms);
    test::TSlowFileSystem& slow = *slowFs;
    form_->SetFileSystem(std::move(slowFs));
    form_->SetThreads(1); // folder by folder: the whole walk lasts

    // Driven by what the window shows, not by the clock: the progress once a few folders
    // are read (and a second click on Search), the progress again once it has changed on the
    // screen, then Escape.
    int searches = 0;
    bool ended = false;
    int step = 0;
    QString early, late;
    QImage earlyShot, lateShot;
    std::size_t openedAtEscape = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::size_t opened = slow.OpenedFolders().size();
        if (step == 0 && opened >= 5 && HintPanel().startsWith("Searching: ")) {
            early = HintPanel();
            earlyShot = HintPanelOnScreen();
            XdoAsync(ClickOn(form_->btnSearch)); // a second search must not follow
            step = 1;
        } else if (step == 1 && opened >= 12 && HintPanel() != early) {
            late = HintPanel();
            step = 2;
        } else if (step == 2 && HintPanelOnScreen() != earlyShot) {
            lateShot = HintPanelOnScreen();
            openedAtEscape = slow.OpenedFolders().size();
            XdoAsync({"key", "Escape"});
            step = 3;
        }
    });
    form_->btnSearch->OnClick = [&](TObject* Sender) {
        ++searches;
        watch.start();
        form_->btnSearchClick(Sender);
        watch.stop();
        ended = true;
    };
    XdoAsync(ClickOn(form_->btnSearch));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 4 * test::kEventBoundMs));
    EXPECT_EQ(step, 3) << "the search ended before it was stopped";

    for (const QString& progress : {early, late}) {
        EXPECT_TRUE(progress.startsWith("Searching: ") && progress.contains(" listed: "))
            << progress.toStdString();
    }
    EXPECT_NE(earlyShot, lateShot) << "the window repainted the hint panel";

    const int kept = form_->FileListView->ItemCount();
    EXPECT_GT(kept, 5);
    EXPECT_LT(kept, kFolders - 5);
    EXPECT_EQ(HintPanel(), QStringLiteral("Search stopped: %1 files kept.").arg(kept));
    // The rows of the folders read so far, and no folder begun long after the Escape key:
    // at most the ones the survey's threads had already begun.
    const std::vector<std::string> opened = slow.OpenedFolders();
    for (int i = 0; i < kept; ++i) {
        const std::string path = form_->FileList().Row(i).Path().toStdString();
        EXPECT_NE(std::find(opened.begin(), opened.end(), path), opened.end()) << path;
    }
    EXPECT_LE(opened.size(), openedAtEscape + 17) << "at most one folder more per thread";

    // The click given during the search never arrives: every event xdotool caused is handled.
    FinishXdotool();
    test::SyncWithServer();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), tree.Root() + "/"), 1);
    EXPECT_EQ(form_->FileListView->ItemCount(), kept);
}

} // namespace
