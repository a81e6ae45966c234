// Number, date and time formatting and conversion, in the locale's conventions.
#pragma once

#include "platform/os/Clock.h"
#include "platform/rtl/Classes.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>

namespace vcl {

// The locale's conventions, in the classic token language: in ShortDateFormat "d", "dd"
// are the day, "m", "mm" the month number, "mmm", "mmmm" its short and full name, "yy",
// "yyyy" the year, and "/" stands for DateSeparator. In the time formats "h", "hh" are
// the hour, "n", "nn" the minutes, "s", "ss" the seconds, "ampm" the AM/PM designator
// (which makes the hour a 12-hour one), and ":" stands for TimeSeparator.
// Text in single or double quotes is literal.
struct TFormatSettings {
    QString ShortDateFormat = "m/d/yyyy";
    QString LongDateFormat = "dddd, mmmm d, yyyy";
    QString ShortTimeFormat = "h:nn ampm";
    QString LongTimeFormat = "h:nn:ss ampm";
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QChar ThousandSeparator = ',';
    QChar DecimalSeparator = '.';
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    std::array<QString, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<QString, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    std::array<QString, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed",
                                            "Thu", "Fri", "Sat"}; // Sunday first
    std::array<QString, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};

    // The locale's formats translated into the token language above. A separator that is
    // not one UTF-16 unit (a multi-character or non-BMP one) is replaced by a plain one.
    static TFormatSettings FromLocale(const QLocale& locale);
    // Qt/CLDR date or time pattern (e.g. "dd.MM.yy", "h:mm AP") into the token language,
    // with dateSeparator and timeSeparator standing for "/" and ":".
    static QString TranslateQtFormat(const QString& qtFormat, QChar dateSeparator,
                                     QChar timeSeparator);

    // The C library's locale of the environment, taken as the system's tools take it with
    // setlocale(LC_ALL, ""): LC_ALL, else the category's own variable, else LANG, and "C"
    // for every category when one of them names a locale that is not installed. The short
    // date format and the date separator come from LC_TIME (nl_langinfo(D_FMT)), the
    // decimal and thousands separators from LC_NUMERIC; the names and the time formats
    // from Qt's tables for LC_TIME's locale.
    static TFormatSettings FromEnvironment();
    // A strftime date format (e.g. "%d.%m.%Y") into the token language, with
    // dateSeparator standing for "/". Two-digit years are widened to four digits, so that
    // no date reads as one of another century.
    static QString TranslateStrftimeFormat(const QString& format, QChar dateSeparator);
    // The character between the fields of a strftime date format; fallback without one.
    static QChar StrftimeDateSeparator(const QString& format, QChar fallback);
};

// The program's settings: filled from the environment's locale when the program's modules
// are initialised, before main runs.
extern TFormatSettings FormatSettings;
// Selects the environment's locale for the C library (setlocale(LC_ALL, "")) and reloads
// FormatSettings from it.
void LoadFormatSettings();

// The locale names are ordered in: LC_COLLATE's of the environment, overridden by LC_ALL
// (taken as for FromEnvironment); QLocale::c() for the C and POSIX locales.
QLocale CollationLocale();
// The locale Qt knows for a C library locale name ("de_DE.UTF-8@euro" is de_DE).
QLocale QLocaleFromPosixName(const QString& name);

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

// The date as text in ShortDateFormat; years beyond 9999 keep all their digits.
QString DateToStr(TDayNumber day, const TFormatSettings& fs = FormatSettings);
// Classic date/time pictures, e.g. "h:mm ampm". Tokens (any case): d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after an hour token), yy yyyy, h hh, n nn, s ss,
// z zzz, t tt, c, ampm am/pm a/p, "/" ":" and quoted literals.
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& fs = FormatSettings);
// Classic number pictures, e.g. "#,#" and `#,###" KB"`: "0" a digit always shown, "#" a
// digit shown when significant, "." the decimal separator, a "," among the integer
// placeholders groups thousands, quoted text is literal, up to three sections
// "positive;negative;zero" (no scientific form: "E" is literal). Rounds half away from
// zero; every integer below 2^64 comes out exactly, other values to 18 significant
// digits. An empty picture gives the general form (15 significant digits).
QString FormatFloat(const QString& picture, long double value,
                    const TFormatSettings& fs = FormatSettings);

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Strict text-to-real: optional "-" or "+", digits, optionally DecimalSeparator and digits,
// at least one character after the sign, nothing else (no blanks, no exponent). A lone
// separator, with or without a sign, reads as zero. A value beyond the range of long
// double is refused.
bool TryStrToFloat(const QString& text, long double& value,
                   const TFormatSettings& fs = FormatSettings);
// As TryStrToFloat, raising EConvertError on a refused text.
long double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings);

} // namespace vcl
