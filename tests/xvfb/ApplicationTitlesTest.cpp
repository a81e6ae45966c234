// Every window's title under a real window manager is exactly the caption the program gives
// it: the toolkit adds nothing (such as the application's name) to what the desktop shows.
#include "app/FormAbout.h"
#include "controls/BrowseFolder.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tests/xvfb/OpenboxSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace vcl;

struct TTitles {
    std::string NetWmName;
    std::string WmName;
};

TTitles TitlesOf(QWidget* w) {
    return {test::WindowProperty(w, "_NET_WM_NAME").toStdString(),
            test::WindowProperty(w, "WM_NAME").toStdString()};
}

class WindowTitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (platform xcb)";
        }
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        wm_ = std::make_unique<test::TOpenboxSession>();
        ASSERT_TRUE(wm_->Running()) << "openbox did not take the screen";
        app_ = std::make_unique<TApplication>();
        Application->SetTitle("Dormavik");
        main_.reset(CreateForm<TForm>(Application));
        main_->SetCaption("Dormavik by Tarnwell");
        main_->SetBounds(60, 40, 432, 294);
        main_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_->Widget()));
    }
    void TearDown() override {
        main_.reset();
        app_.reset();
        wm_.reset();
    }

    // Runs open(), which shows a modal window and waits; reads that window's titles once it
    // is on the screen, then closes it.
    TTitles TitlesOfModal(const std::function<void()>& open) {
        TTitles read;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeWindow();
            if (w == nullptr || w == main_->Widget() || !w->isVisible()) {
                return;
            }
            poll.stop();
            QTest::qWait(200);
            read = TitlesOf(w);
            w->close();
        });
        poll.start();
        open();
        return read;
    }

    test::TTempTree home_;
    test::TScopedEnv env_;
    std::unique_ptr<test::TOpenboxSession> wm_;
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TForm> main_;
};

TEST_F(WindowTitlesTest, EveryTitleIsTheCaptionAlone) {
    EXPECT_EQ(Application->AppWindow().Text(), "Dormavik");
    const TTitles main = TitlesOf(main_->Widget());
    EXPECT_EQ(main.NetWmName, "Dormavik by Tarnwell");
    EXPECT_EQ(main.WmName, "Dormavik by Tarnwell");

    struct TCase {
        const char* expected;
        std::function<void()> open;
    };
    TBrowseFolder browse(main_.get());
    const TCase cases[] = {
        {"Warning", [] { MessageDlg("Could Not Be Compressed.", TMsgDlgType::mtWarning, mbOK); }},
        {"Information",
         [] { MessageDlg("Nothing to compress.", TMsgDlgType::mtInformation, mbOK); }},
        {"About Dormavik", [] { ShowAboutBox(); }},
        {"Browse for Folder", [&browse] { browse.Execute(); }},
    };
    for (const TCase& c : cases) {
        const TTitles t = TitlesOfModal(c.open);
        EXPECT_EQ(t.NetWmName, c.expected);
        EXPECT_EQ(t.WmName, c.expected);
    }
}

} // namespace
