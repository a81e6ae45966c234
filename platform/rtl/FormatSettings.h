// The locale's conventions for numbers, dates and times: from a Qt locale here, from the
// environment in EnvironmentLocale.cpp (windows/EnvironmentLocaleWin.cpp on Windows).
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <array>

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

} // namespace vcl
