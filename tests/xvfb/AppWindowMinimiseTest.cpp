// Minimising the program while the folder picker is open, on a real X server with the
// real pointer (xdotool): the picker belongs to the application window, so it goes with
// the forms and comes back with them.
#include "controls/BrowseFolder.h"
#include "forms/TZelFormSrc.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ShellBrowse.h"
#include "platform/vcl/WindowManager.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

class MinimiseWithPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (platform xcb)";
        }
        if (WindowManagerRunning()) {
            GTEST_SKIP() << "written for a bare X server";
        }
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        app_ = std::make_unique<TApplication>();
        Application->ErrorBoxHook = [](const QString&, const QString&) {};
        main_ = CreateForm<TZelForm>(Application);
        main_->SetCaption("Dormavik by Tarnwell");
        main_->SetBounds(60, 40, 432, 294);
        main_->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_->Widget()));
        main_->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_->Widget()));
    }
    void TearDown() override { app_.reset(); }

    test::TTempTree home_;
    test::TScopedEnv env_;
    std::unique_ptr<TApplication> app_;
    TZelForm* main_ = nullptr;
};

TEST_F(MinimiseWithPickerTest, ThePickerGoesAndComesBackWithTheProgram) {
    TBrowseFolder browse(main_);
    bool checked = false;
    browse.OnInitialized = [&](HWND hwnd, int) {
        auto* d = dynamic_cast<TBrowseDialog*>(hwnd);
        QTimer::singleShot(0, d->Widget(), [&, d] {
            QWidget* picker = d->Widget();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
            // The main window's minimise button, pressed with the pointer.
            const TRect r = main_->CaptionButtonRects().Minimize;
            const QPoint at(main_->Left() + (r.Left + r.Right) / 2,
                            main_->Top() + (r.Top + r.Bottom) / 2);
            EXPECT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(at.x()),
                                                    QString::number(at.y()), "click", "1"}),
                      0);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return Application->AppWindow().Minimized(); }, 3000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->isVisible(); }, 3000));
            EXPECT_FALSE(main_->Widget()->isVisible());

            Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return main_->Widget()->isVisible(); }, 3000));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
            checked = true;
            picker->findChild<QPushButton*>("Cancel")->click();
        });
    };
    EXPECT_FALSE(browse.Execute());
    EXPECT_TRUE(checked);
}

} // namespace
