/*
 * Checks the conversions between calendar dates, day numbers, Unix seconds and local date-times.
 * Fixed dates pin the scale, whose day 0 is 1899-12-30, with negative numbers before it. Long runs
 * of days are then converted to dates and back, and each date is compared with the one before it.
 */
#include "platform/rtl/DayNumbers.h"

#include "platform/rtl/DateTokens.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(Calendar, KnownDayNumbers) {
    EXPECT_EQ(DayNumberFromCivil(1899, 12, 30), 0);
    EXPECT_EQ(DayNumberFromCivil(1900, 1, 1), 2);
    EXPECT_EQ(DayNumberFromCivil(1970, 1, 1), 25569);
    EXPECT_EQ(DayNumberFromCivil(2000, 2, 29), 36585);
    EXPECT_EQ(DayNumberFromCivil(9999, 12, 31), 2958465);
    EXPECT_EQ(DayNumberFromCivil(10000, 1, 1), 2958466);
    EXPECT_EQ(DayNumberFromCivil(1, 1, 1), -693593);
}

TEST(Calendar, RoundTripAcrossEras) {
    // Every day of consecutive numbers must be the next calendar day.
    for (TDayNumber start : {-800000LL, -10LL, 36500LL, 2958000LL, 100000000LL}) {
        // Taken from the day before the run, so that the first day is checked against a neighbour
        // too.
        TCivilDate prev = CivilFromDayNumber(start - 1);
        for (TDayNumber d = start; d < start + 1500; ++d) {
            const TCivilDate c = CivilFromDayNumber(d);
            ASSERT_EQ(DayNumberFromCivil(c.Year, c.Month, c.Day), d);
            const bool nextDay =
                c.Year == prev.Year && c.Month == prev.Month && c.Day == prev.Day + 1;
            const bool nextMonth =
                c.Day == 1 && ((c.Year == prev.Year && c.Month == prev.Month + 1) ||
                               (c.Year == prev.Year + 1 && c.Month == 1));
            ASSERT_TRUE(nextDay || nextMonth) << d;
            prev = c;
        }
    }
    const TCivilDate leap = CivilFromDayNumber(DayNumberFromCivil(1600, 2, 29));
    EXPECT_EQ(leap.Year, 1600);
    EXPECT_EQ(leap.Month, 2);
    EXPECT_EQ(leap.Day, 29);
}

TEST(Calendar, UnixSecondsAndLocalTimes) {
    // Seconds before 1970 round down to the earlier day, not toward zero: -1 is already the day
    // before, and -86401 is one second more than a full day back, so two days before.
    const struct {
        std::int64_t Seconds;
        TDayNumber Day;
    } days[] = {{0, kUnixEpochDay},
                {-1, kUnixEpochDay - 1},
                {86399, kUnixEpochDay},
                {86400, kUnixEpochDay + 1},
                {-86401, kUnixEpochDay - 2}};
    for (const auto& c : days) {
        EXPECT_EQ(DayNumberFromUnixSeconds(c.Seconds), c.Day) << c.Seconds;
    }
    EXPECT_EQ(DayNumberFromCivil(1970, 1, 1), kUnixEpochDay);

    const struct {
        os::TLocalDateTime Local;
        const char* Text;
    } times[] = {
        {{1970, 1, 1, 6, 0, 0, 0}, "1970-01-01 06:00:00.000"},
        {{2024, 2, 29, 23, 59, 59, 999}, "2024-02-29 23:59:59.999"},
        {{1899, 12, 29, 6, 0, 0, 0}, "1899-12-29 06:00:00.000"},
        {{1899, 12, 30, 0, 0, 0, 1}, "1899-12-30 00:00:00.001"},
    };
    for (const auto& c : times) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", DateTimeFromLocal(c.Local)), c.Text);
    }
    // The time counts away from zero on negative days: 12-29 is day -1, and 6 hours add 0.25 to
    // its size, which gives -1.25 and not -0.75.
    EXPECT_EQ(DateTimeFromLocal({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}
