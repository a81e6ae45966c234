/*
 * Checks the local clock in zones ahead of, behind and at UTC by bracketing each reading between
 * two system times shifted by hand.
 */
#include "platform/os/Clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets TZ for the test and puts the old value back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Good only for comparing: every month counts as 31 days, so order is right but differences are
// not. Seconds are dropped.
long long Minutes(const os::TLocalDateTime& t) {
    return ((static_cast<long long>(t.Year) * 12 + t.Month) * 31 + t.Day) * 24 * 60 + t.Hour * 60 +
           t.Minute;
}

// Shifts the time first and converts it as UTC, so the expected value does not depend on TZ.
os::TLocalDateTime UtcPlus(std::time_t when, int hours) {
    std::time_t shifted = when + hours * 3600;
    struct tm t {};
    ::gmtime_r(&shifted, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0};
}

TEST(LocalClock, FollowsTheTimeZone) {
    // POSIX zone names count hours west of UTC: "-14" is fourteen hours ahead.
    const struct {
        const char* Zone;
        int Offset;
    } zones[] = {{"AHEAD-14", 14}, {"BEHIND+12", -12}, {"UTC0", 0}};
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.Zone);
        TimeZone tz(zone.Zone);
        os::TLocalClock clock;
        // Taken on both sides of the reading, so a minute that turns in between does not fail the
        // test.
        const std::time_t before = std::time(nullptr);
        const os::TLocalDateTime now = clock.Now();
        const std::time_t after = std::time(nullptr);
        EXPECT_GE(Minutes(now), Minutes(UtcPlus(before, zone.Offset)));
        EXPECT_LE(Minutes(now), Minutes(UtcPlus(after, zone.Offset)));
        EXPECT_GE(now.Millisecond, 0);
        EXPECT_LT(now.Millisecond, 1000);
        // A second reading in the same second agrees.
        const os::TLocalDateTime again = clock.Now();
        EXPECT_GE(Minutes(again), Minutes(now));
    }
}

} // namespace
