// Day numbers: days since 1899-12-30, to and from calendar dates and moments.
#pragma once

#include "platform/os/Clock.h"

#include <cstdint>

namespace vcl {

// Days since 1899-12-30 (day 0), proleptic Gregorian, for any year (also beyond 9999).
using TDayNumber = long long;
struct TCivilDate {
    long long Year;
    int Month; // 1..12
    int Day;   // 1..31
};
TDayNumber DayNumberFromCivil(long long year, int month, int day);
TCivilDate CivilFromDayNumber(TDayNumber day);

// Days since 1899-12-30 with the time of day as the fraction. Before day 0 the fraction
// still counts forward from midnight: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

// The day number of 1970-01-01.
constexpr TDayNumber kUnixEpochDay = 25569;
// The UTC calendar day of a moment given in seconds since 1970, for any year: a moment
// before midnight belongs to the earlier day, also before 1970.
TDayNumber DayNumberFromUnixSeconds(std::int64_t secondsSince1970);
// A local date and time (as the clock gives it) as a TDateTime.
TDateTime DateTimeFromLocal(const os::TLocalDateTime& t);

} // namespace vcl
