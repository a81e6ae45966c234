// Every window's title under a real window manager is exactly the caption the program gives
// it: the toolkit adds nothing (such as the application's name) to what the desktop shows.
#include "app/FormAbout.h"
#include "controls/BrowseFolder.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/support/OpenboxSession.h"
#include "tests/support/RealWindowTest.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace vcl;
using test::kEventBoundMs;

struct Titles {
    std::string NetWmName;
    std::string WmName;
};

Titles TitlesOf(QWidget* w) {
    return {test::WindowProperty(w, "_NET_WM_NAME").toStdString(),
            test::WindowProperty(w, "WM_NAME").toStdString()};
}

class WindowTitlesTest : public test::TRealWindowTest {
protected:
    WindowTitlesTest() : TRealWindowTest(test::TDesktop::WindowManager) {}
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Application->SetTitle("Dormavik");
        main_.reset(CreateForm<TForm>(Application));
        main_->SetCaption("Dormavik by Tarnwell");
        main_->SetBounds(60, 40, 432, 294);
        main_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_->Widget(), kEventBoundMs));
    }
    void TearDown() override {
        main_.reset();
        TRealWindowTest::TearDown();
    }

    // Runs open(), which shows a modal window and waits; reads that window's titles once it
    // is on the screen and they are the expected ones (or the time is up), then closes it.
    Titles TitlesOfModal(const std::function<void()>& open, const std::string& expected) {
        Titles read;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeWindow();
            if (w == nullptr || w == main_->Widget() || !w->isVisible()) {
                return;
            }
            poll.stop();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kEventBoundMs));
            (void)QTest::qWaitFor(
                [&] {
                    read = TitlesOf(w);
                    return read.NetWmName == expected && read.WmName == expected;
                },
                kEventBoundMs);
            w->close();
        });
        poll.start();
        open();
        return read;
    }

    std::unique_ptr<TForm> main_;
};

TEST_F(WindowTitlesTest, EveryTitleIsTheCaptionAlone) {
    EXPECT_EQ(Application->AppWindow().Text(), "Dormavik");
    const Titles main = TitlesOf(main_->Widget());
    EXPECT_EQ(main.NetWmName, "Dormavik by Tarnwell");
    EXPECT_EQ(main.WmName, "Dormavik by Tarnwell");

    struct Case {
        const char* expected;
        std::function<void()> open;
    };
    TBrowseFolder browse(main_.get());
    const Case cases[] = {
        {"Warning", [] { MessageDlg("Could Not Be Compressed.", TMsgDlgType::mtWarning, mbOK); }},
        {"Information",
         [] { MessageDlg("Nothing to compress.", TMsgDlgType::mtInformation, mbOK); }},
        {"About Dormavik", [] { ShowAboutBox(); }},
        {"Browse for Folder", [&browse] { browse.Execute(); }},
    };
    for (const Case& c : cases) {
        const Titles t = TitlesOfModal(c.open, c.expected);
        EXPECT_EQ(t.NetWmName, c.expected);
        EXPECT_EQ(t.WmName, c.expected);
    }
}

} // namespace
