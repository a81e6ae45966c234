// The busy state: work on a thread of its own while the form's loop runs, input dropped,
// Escape and the close box asking the work to stop.
#include "platform/vcl/BusyState.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/StdCtrls.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace vcl;
using namespace std::chrono_literals;

// Runs work through TBusyState::Run while single-shot timers act as the user on the interface
// thread, and checks what reaches the form during the work and after it. The fixture builds the
// application object first, then a shown form with a button and an edit, whose clicks and text
// reveal input that got through. A timer must be set before Run, because Run returns only when the
// work has ended, and it fires only if the event loop turns meanwhile. Flags that the work polls
// are atomic, as the two threads share them.
class BusyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Application is global, so an object left by an earlier test would be mixed up with this
        // one.
        ASSERT_EQ(Application, nullptr) << "another test left its application object";
        app_ = std::make_unique<TApplication>();
        Application->ErrorBoxHook = [this](const QString&, const QString& text) {
            errors_.push_back(text);
        };
        form_ = CreateForm<TForm>(Application);
        form_->SetBounds(100, 100, 300, 200);
        button_ = new TButton(form_);
        button_->SetParent(form_);
        button_->SetBounds(10, 10, 80, 25);
        button_->OnClick = [this](TObject*) { ++clicks_; };
        edit_ = new TEdit(form_);
        edit_->SetParent(form_);
        edit_->SetBounds(10, 50, 120, 21);
        form_->Show();
        // The tests send real mouse and key events to the widgets, so the window has to be on
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
        form_->Widget()->activateWindow();
        edit_->Widget()->setFocus();
    }
    void TearDown() override {
        // A test may end with the hourglass set; the cursor is reset while the application object
        // still exists.
        Screen->SetCursor(crDefault);
        app_.reset();
    }

    // Waits on the worker until `until` holds, at most 5 s.
    static void WaitFor(const std::function<bool()>& until) {
        // The limit turns a stop that never comes into a failed check in the test instead of a
        // hang.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!until() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
    }
    // Runs `ui` on the user-interface thread while a work waits for it to be done.
    void RunWhile(TBusyState& busy, const std::function<void()>& ui) {
        // Keeps the work going until ui has returned; otherwise the work could end first and ui
        // would act on a form that is no longer busy. If the loop does not turn, the wait gives up
        // and the assertion below fails.
        std::atomic<bool> uiDone{false};
        QTimer::singleShot(30, [&] {
            ui();
            uiDone = true;
        });
        busy.Run([&] { WaitFor([&] { return uiDone.load(); }); });
        ASSERT_TRUE(uiDone.load()) << "the loop did not run during the work";
    }

    std::unique_ptr<TApplication> app_;
    TForm* form_ = nullptr;
    TButton* button_ = nullptr;
    TEdit* edit_ = nullptr;
    int clicks_ = 0;
    std::vector<QString> errors_;
};

TEST_F(BusyStateTest, TheLoopRunsWhileTheWorkDoesAndTheHourglassAndHintStay) {
    int idles = 0;
    int hints = 0;
    // Resets the cursor as an idle hook may, so a single idle call during the work would cost the
    // hourglass.
    Application->OnIdle = [&](TObject*, bool&) {
        ++idles;
        Screen->SetCursor(crDefault);
    };
    Application->OnHint = [&](TObject*) { ++hints; };
    Screen->SetCursor(crHourGlass);

    TBusyState busy(*form_);
    // The work lasts until the timer at 150 ms, so this short interval leaves a slow machine room
    // to reach the 4 calls asked for below.
    busy.ProgressInterval = 20;
    int progress = 0;
    busy.OnProgress = [&] { ++progress; };
    // Needs no atomic: the work writes it and the test reads it after Run has returned.
    std::thread::id workThread;
    std::atomic<bool> release{false};
    QTimer::singleShot(150, [&] {
        // Idle moments have passed by now: neither the idle hook nor the hint event ran.
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        // Set in the middle of the work, this hint must not reach OnHint; the count is still 0
        // after Run.
        Application->SetHint(QStringLiteral("over a control"));
        release = true;
    });
    busy.Run([&] {
        workThread = std::this_thread::get_id();
        WaitFor([&] { return release.load(); });
    });
    // Shows that the work ended because it was released and not because WaitFor ran out of time.
    EXPECT_TRUE(release.load());
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_GE(progress, 4) << "ticks while the work ran, and one at each end";
    EXPECT_EQ(idles, 0);
    EXPECT_EQ(hints, 0);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_FALSE(busy.CancelRequested());

    // The slots are back with their owners.
    Application->SetHint(QStringLiteral("elsewhere"));
    // Exactly 1: the handler is back, and the hint set during the work was not kept for later.
    EXPECT_EQ(hints, 1);
    Application->Idle();
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(BusyStateTest, InputDuringTheWorkIsDroppedNotDeliveredLater) {
    edit_->SetText(QStringLiteral("kept"));
    TBusyState busy(*form_);
    bool cancelled = false;
    busy.OnCancel = [&] { cancelled = true; };
    RunWhile(busy, [&] {
        QWidget* b = button_->Widget();
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseDClick(b, Qt::LeftButton);
        QTest::keyClick(b, Qt::Key_Space);
        QTest::keyClicks(edit_->Widget(), QStringLiteral("typed"));
        QTest::keyClick(edit_->Widget(), Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(edit_->Widget(), Qt::Key_Return);
    });
    // Turns the loop once more, so that input merely held back would arrive now and be seen by the
    // checks.
    QTest::qWait(50);
    EXPECT_EQ(clicks_, 0);
    EXPECT_EQ(edit_->Text(), "kept");
    EXPECT_TRUE(form_->Visible()) << "Alt+F4 is input too";
    // None of the keys sent was Escape, so nothing may count as a request to stop.
    EXPECT_FALSE(cancelled);

    // Afterwards input reaches the form again.
    QTest::mouseClick(button_->Widget(), Qt::LeftButton);
    // The count would be higher if the earlier clicks had been delivered late.
    EXPECT_EQ(clicks_, 1);
}

TEST_F(BusyStateTest, EscapeAsksTheWorkToStop) {
    TBusyState busy(*form_);
    // Only this flag is shared with the work; cancels is not touched there.
    std::atomic<bool> stop{false};
    int cancels = 0;
    busy.OnCancel = [&] {
        ++cancels;
        stop = true;
    };
    // Started just before the key press, so the time measured is from Escape to the return of Run.
    // A limit of 1000 ms tells a real stop from WaitFor giving up after 5 s.
    QElapsedTimer clock;
    QTimer::singleShot(50, [&] {
        clock.start();
        QTest::keyClick(edit_->Widget(), Qt::Key_Escape);
        QTest::keyClick(edit_->Widget(), Qt::Key_Escape); // asked once is enough
    });
    busy.Run([&] { WaitFor([&] { return stop.load(); }); });
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(busy.CancelRequested());
    EXPECT_FALSE(busy.CloseRequested());
    // Gives a close that was queued by mistake time to take effect before the form is checked.
    QTest::qWait(30);
    EXPECT_TRUE(form_->Visible());
}

TEST_F(BusyStateTest, TheCloseBoxStopsTheWorkAndThenClosesTheForm) {
    const std::pair<const char*, std::function<void(TForm&)>> ways[] = {
        {"close box",
         [](TForm& f) {
             // The click goes to the form's own widget, at the middle of the rectangle the form
             // gives for its close box.
             const QPoint box = f.CaptionButtonRects().Close.ToQRect().center();
             QTest::mouseClick(f.Widget(), Qt::LeftButton, {}, box);
         }},
        {"desktop's close", [](TForm& f) { f.Widget()->close(); }},
    };
    for (const auto& [way, press] : ways) {
        SCOPED_TRACE(way);
        // The first round ends with the form closed, so the second has to show it again.
        form_->Show();
        int queries = 0;
        // Leaves the bool as it was passed in and just counts, so the query does not stand in the
        // way of the close.
        form_->OnCloseQuery = [&](TObject*, bool&) { ++queries; };
        TBusyState busy(*form_);
        std::atomic<bool> stop{false};
        busy.OnCancel = [&] { stop = true; };
        bool visibleWhileBusy = false;
        QTimer::singleShot(30, [&] { press(*form_); });
        busy.Run([&] {
            WaitFor([&] { return stop.load(); });
            // Read after the stop has been asked for but before the work returns, the moment at
            // which closing too early would show.
            visibleWhileBusy = form_->Widget()->isVisible();
        });
        EXPECT_TRUE(stop.load());
        EXPECT_TRUE(busy.CloseRequested());
        EXPECT_TRUE(visibleWhileBusy) << "the form stays until the work has stopped";
        // No query has run when Run returns; the close comes later, once qWaitFor below turns the
        // loop.
        EXPECT_EQ(queries, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->Visible(); }, 2000));
        EXPECT_EQ(queries, 1) << "the usual close, through the form's own close query";
    }
}

TEST_F(BusyStateTest, AnErrorOfTheWorkIsRaisedAfterItHasEnded) {
    bool idleHook = false;
    Application->OnIdle = [&](TObject*, bool&) { idleHook = true; };
    TBusyState busy(*form_);
    std::atomic<bool> ended{false};
    EXPECT_THROW(busy.Run([&] {
        std::this_thread::sleep_for(20ms);
        ended = true;
        throw std::runtime_error("walk failed");
    }),
                 std::runtime_error);
    // The flag is set just before the throw, so it shows that the error came from work that had
    // run to that point.
    EXPECT_TRUE(ended.load());
    // The idle hook has to be given back after a failed work too, not just after one that ends
    // normally.
    Application->Idle();
    EXPECT_TRUE(idleHook);
    // The same object runs the next work.
    bool ran = false;
    busy.Run([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
