/*
 * Checks a timer component against the real clock, with the event loop run by QTest waits, since
 * ticks arrive only while it runs. The fixture makes sure that an application object exists and
 * redirects its error box into a list, so an exception thrown by a handler can be read instead of
 * shown.
 */
#include "platform/vcl/Timer.h"

#include "platform/vcl/Application.h"
#include "tests/support/ScopedOverride.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace vcl;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An application object that already exists is used as it is; one created here belongs to
        // the fixture.
        if (Application == nullptr) {
            app_ = std::make_unique<TApplication>();
        }
        // Filled here and not in a constructor, because the hook belongs to the application
        // object, which may not exist before this point.
        errorBox_.emplace(Application->ErrorBoxHook,
                          [this](const QString&, const QString& text) { errors_.push_back(text); });
    }
    // Before the application object (when the fixture made it) goes.
    void TearDown() override { errorBox_.reset(); }

    std::unique_ptr<TApplication> app_;
    std::vector<QString> errors_;
    std::optional<test::TScopedOverride> errorBox_;
};

TEST_F(TimerTest, TicksAtItsIntervalOnlyWhileEnabled) {
    TTimer timer(nullptr);
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Enabled());
    int ticks = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* s) {
        ++ticks;
        sender = s;
    };
    timer.SetInterval(20);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    // Three ticks of 20 ms take about 60 ms; the bound of 55 leaves room for timers that fire
    // slightly early.
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Active());
    const int stopped = ticks;
    QTest::qWait(80);
    EXPECT_EQ(ticks, stopped);

    timer.SetEnabled(true);
    // An interval of 0 stops the ticks even though the timer is enabled.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Active());
    QTest::qWait(80);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(TimerTest, ErrorInHandlerGoesToErrorBoxAndTimerGoesOn) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw std::runtime_error("tick failed");
    };
    timer.SetInterval(10);
    // The second tick proves that the exception from the first did not stop the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    ASSERT_GE(errors_.size(), 2u);
    EXPECT_EQ(errors_[0], "tick failed.");
    EXPECT_TRUE(timer.Active());
}

TEST_F(TimerTest, OwnerFreesTimerAndTicksStop) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* timer = new TTimer(owner.get());
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(10);
    // Deletes the timer with its owner, so the pointer must not be used from here on. The event
    // loop has not run since the interval was set, hence exactly 0 ticks.
    owner.reset();
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
}

} // namespace
