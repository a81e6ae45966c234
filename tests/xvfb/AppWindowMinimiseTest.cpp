// Minimising the program while the folder picker is open, on a real X server with the
// real pointer (xdotool): the picker belongs to the application window, so it goes with
// the forms and comes back with them.
#include "controls/BrowseFolder.h"
#include "forms/TZelFormSrc.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ShellBrowse.h"
#include "tests/support/RealWindowTest.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;
using test::kEventBoundMs;

// On a bare X server.
class MinimiseWithPickerTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        main_ = CreateForm<TZelForm>(Application);
        main_->SetCaption("Dormavik by Tarnwell");
        main_->SetBounds(60, 40, 432, 294);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*main_));
    }

    TZelForm* main_ = nullptr;
};

TEST_F(MinimiseWithPickerTest, ThePickerGoesAndComesBackWithTheProgram) {
    TBrowseFolder browse(main_);
    bool checked = false;
    browse.OnInitialized = [&](HWND hwnd, int) {
        auto* d = dynamic_cast<TBrowseDialog*>(hwnd);
        QTimer::singleShot(0, d->Widget(), [&, d] {
            QWidget* picker = d->Widget();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker, kEventBoundMs));
            // The main window's minimise button, pressed with the pointer.
            const TRect r = main_->CaptionButtonRects().Minimize;
            const QPoint at(main_->Left() + (r.Left + r.Right) / 2,
                            main_->Top() + (r.Top + r.Bottom) / 2);
            EXPECT_TRUE(test::Xdotool(test::MouseAt(at) + QStringList{"click", "1"}));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Application->AppWindow().Minimized(); },
                                        kEventBoundMs));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->isVisible(); }, kEventBoundMs));
            EXPECT_FALSE(main_->Widget()->isVisible());

            Application->PostMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return main_->Widget()->isVisible(); }, kEventBoundMs));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(picker, kEventBoundMs));
            checked = true;
            picker->findChild<QPushButton*>("Cancel")->click();
        });
    };
    EXPECT_FALSE(browse.Execute());
    EXPECT_TRUE(checked);
}

} // namespace
