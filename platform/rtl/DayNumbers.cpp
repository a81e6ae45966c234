#include "platform/rtl/DayNumbers.h"

namespace vcl {

TDayNumber DayNumberFromCivil(long long year, int month, int day) {
    // Days from 1970-01-01 in the proleptic Gregorian calendar, eras of 400 years.
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kUnixEpochDay;
}

TDayNumber DayNumberFromUnixSeconds(std::int64_t secondsSince1970) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t days = secondsSince1970 / kSecondsPerDay;
    if (secondsSince1970 % kSecondsPerDay < 0) {
        --days; // division truncates towards zero; the day is the earlier one
    }
    return days + kUnixEpochDay;
}

TDateTime DateTimeFromLocal(const os::TLocalDateTime& t) {
    const auto day = static_cast<TDateTime>(DayNumberFromCivil(t.Year, t.Month, t.Day));
    const double fraction =
        (t.Hour * 3600.0 + t.Minute * 60.0 + t.Second + t.Millisecond / 1000.0) / 86400.0;
    // Before day 0 the fraction is counted away from zero as well (see TDateTime).
    return day < 0 ? day - fraction : day + fraction;
}

TCivilDate CivilFromDayNumber(TDayNumber dayNumber) {
    const long long z = dayNumber - kUnixEpochDay + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

} // namespace vcl
