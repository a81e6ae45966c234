/*
 * Checks the application's message boxes by swapping the beep and dialog hooks for recorders that
 * log each call with the cursor in force at that moment. The fixture puts up an hourglass first,
 * so a test can tell the order of beep and box, the arrow while the box is open and the hourglass
 * put back afterwards. A test may also set a callback that runs inside the faked box, to change
 * the cursor or to throw. The last test clears the dialog hook and clicks through a real dialog,
 * with the beep still recorded.
 */
#include "app/FunctionLib.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/ScopedOverride.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vcl;

namespace {

// A screen object (when no application made one), the hourglass up, and the message box
// and beep seams recording what happens.
class MessageBoxTest : public ::testing::Test {
protected:
    // The cursor state is sampled as the hook fires, because it has changed again by the time the
    // call under test returns.
    struct Event {
        QString what;
        TCursor cursor;
        bool overrideCursor;
    };

    void SetUp() override {
        if (Screen == nullptr) {
            screen_ = std::make_unique<TScreen>();
        }
        Screen->SetCursor(crHourGlass);
    }
    void TearDown() override { Screen->SetCursor(crDefault); }

    // Stays empty when a screen object already existed. TearDown runs before the members are
    // destroyed, so Screen can still be used there.
    std::unique_ptr<TScreen> screen_;
    std::vector<Event> events_;
    std::vector<TMessageDlgRequest> requests_;
    // Empty unless a test sets it. It runs after the event is recorded, so the log shows the
    // cursor as it was before the callback touched it.
    std::function<void()> duringBox_;
    const test::TScopedOverride beep_{
        MessageBeepHook, [this](unsigned type) {
            // The type is written in base 16: a type of 48 reads "beep 30".
            events_.push_back({QString("beep %1").arg(type, 0, 16), Screen->Cursor(),
                               QGuiApplication::overrideCursor() != nullptr});
        }};
    const test::TScopedOverride box_{
        MessageDlgHook, [this](const TMessageDlgRequest& r) {
            requests_.push_back(r);
            events_.push_back(
                {"box", Screen->Cursor(), QGuiApplication::overrideCursor() != nullptr});
            if (duringBox_) {
                duringBox_();
            }
            // Answers as if OK had been pressed, so the caller goes on at once.
            return TModalResult{mrOk};
        }};
};

} // namespace

TEST_F(MessageBoxTest, WarningBoxBeepsThenShowsUnderTheArrow) {
    ShowWarningBox("/data/a.txt Could Not Be Compressed.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 30");
    EXPECT_EQ(events_[1].what, "box");
    EXPECT_EQ(events_[1].cursor, crDefault);
    EXPECT_FALSE(events_[1].overrideCursor) << "the arrow shows over the box";
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Warning");
    EXPECT_EQ(requests_[0].Text, "/data/a.txt Could Not Be Compressed.");
    EXPECT_EQ(requests_[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(requests_[0].Buttons, mbOK);
    // The hourglass is back until the application next goes idle.
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    // An assertion rather than an expectation, since the next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(MessageBoxTest, WarningBoxCarriesItsDetail) {
    ShowWarningBox("/data/a.txt Could Not Be Compressed.", "You may not change it.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 30");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Warning");
    EXPECT_EQ(requests_[0].Text, "/data/a.txt Could Not Be Compressed.");
    EXPECT_EQ(requests_[0].Detail, "You may not change it.");
}

TEST_F(MessageBoxTest, InfoBoxBeepsThenShowsInformation) {
    ShowInfoBox("Done.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 40");
    EXPECT_EQ(events_[0].cursor, crHourGlass) << "the beep comes before the cursor change";
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Information");
    EXPECT_EQ(requests_[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

TEST_F(MessageBoxTest, RememberedCursorWinsOverChangesWhileOpen) {
    // Starts from a cursor other than the fixture's hourglass. The callback sets the hourglass
    // while the box is open, so finding crAppStart afterwards proves that the cursor from before
    // the call was restored.
    Screen->SetCursor(crAppStart);
    duringBox_ = [] { Screen->SetCursor(crHourGlass); };
    ShowMessageBox("x", TMsgDlgType::mtInformation);
    EXPECT_EQ(Screen->Cursor(), crAppStart);
    EXPECT_TRUE(events_.size() == 1 && events_[0].cursor == crDefault);
}

TEST_F(MessageBoxTest, CursorComesBackWhenTheBoxFails) {
    // The exception leaves through the hook into ShowWarningBox, so the cursor has to be put back
    // while the stack unwinds and not only on a normal return.
    duringBox_ = [] { throw Exception("no display"); };
    EXPECT_THROW(ShowWarningBox("x"), Exception);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

TEST_F(MessageBoxTest, RealWarningBoxWithOneOkButton) {
    // Owns the application only when the test had to make one, and so removes it again at the end
    // of the test.
    std::unique_ptr<TApplication> app;
    if (Application == nullptr) {
        app = std::make_unique<TApplication>();
    }
    MessageDlgHook = nullptr;
    bool seen = false;
    TCursor cursorWhileOpen = crHourGlass;
    // ShowWarningBox does not return while the real box is open, so a timer has to inspect and
    // click it from inside the box's event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        auto* box = w == nullptr ? nullptr : dynamic_cast<TMessageForm*>(TControl::FromWidget(w));
        if (box == nullptr || seen) {
            return;
        }
        seen = true;
        cursorWhileOpen = Screen->Cursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(box->Caption(), "Warning");
        EXPECT_EQ(box->DlgType(), TMsgDlgType::mtWarning);
        EXPECT_EQ(box->Message->Caption(), "Could Not Be Compressed.");
        // A failed assertion leaves only this lambda. The box then stays open, and as seen is
        // already true no later tick clicks it; the five-second timer below closes it.
        ASSERT_EQ(box->Buttons.size(), 1u);
        EXPECT_EQ(box->Buttons[0]->Caption(), "OK");
        box->Buttons[0]->PushButton()->click();
    });
    poll.start(10);
    QTimer::singleShot(5000, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    ShowWarningBox("Could Not Be Compressed.");
    EXPECT_TRUE(seen);
    EXPECT_EQ(cursorWhileOpen, crDefault);
    EXPECT_EQ(events_.size(), 1u) << "one beep";
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}
