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
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/SlowFileSystem.h"
#include "tests/support/TempTree.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;
using namespace std::chrono_literals;

class FormMainBusyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (platform xcb)";
        }
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        CreateSharedRegistry();
        app_ = std::make_unique<TApplication>();
        Application->ErrorBoxHook = [this](const QString&, const QString& text) {
            errors_.push_back(text);
        };
        form_ = CreateForm<TfrmMain>(Application);
        form_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
        form_->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_->Widget()));
    }
    void TearDown() override {
        app_.reset();
        ReleaseSharedRegistry();
    }

    // xdotool without waiting for it: the window goes on handling events meanwhile.
    static void XdoAsync(const QStringList& args) {
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"), args));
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
    test::TTempTree home_;
    test::TScopedEnv env_;
    std::unique_ptr<TApplication> app_;
    TfrmMain* form_ = nullptr;
    std::vector<QString> errors_;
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

    int searches = 0;
    bool ended = false;
    QString early, late;
    QImage earlyShot, lateShot;
    QElapsedTimer escape;
    form_->btnSearch->OnClick = [&](TObject* Sender) {
        ++searches;
        QTimer::singleShot(1200, [&] {
            early = HintPanel();
            earlyShot = HintPanelOnScreen();
            XdoAsync(ClickOn(form_->btnSearch)); // a second search must not follow
        });
        QTimer::singleShot(2200, [&] {
            late = HintPanel();
            lateShot = HintPanelOnScreen();
            escape.start();
            XdoAsync({"key", "Escape"});
        });
        form_->btnSearchClick(Sender);
        ended = true;
    };
    XdoAsync(ClickOn(form_->btnSearch));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
    const qint64 stopped = escape.elapsed();

    for (const QString& progress : {early, late}) {
        EXPECT_TRUE(progress.startsWith("Searching: ") && progress.contains(" listed: "))
            << progress.toStdString();
    }
    EXPECT_NE(early, late) << "the counts went on";
    EXPECT_NE(earlyShot, lateShot) << "the window repainted the hint panel";
    EXPECT_LT(stopped, 500) << "from the Escape key to the end of the search";

    const int kept = form_->FileListView->ItemCount();
    EXPECT_GT(kept, 5);
    EXPECT_LT(kept, kFolders - 5);
    EXPECT_EQ(HintPanel(), QStringLiteral("Search stopped: %1 files kept.").arg(kept));
    // The rows of the folders read so far.
    const std::vector<std::string> opened = slow.OpenedFolders();
    for (int i = 0; i < kept; ++i) {
        const std::string path = form_->FileList().Row(i).Path().toStdString();
        EXPECT_NE(std::find(opened.begin(), opened.end(), path), opened.end()) << path;
    }

    // The click given during the search never arrives.
    QTest::qWait(500);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), tree.Root() + "/"), 1);
    EXPECT_EQ(form_->FileListView->ItemCount(), kept);
    EXPECT_TRUE(errors_.empty());
}

} // namespace
