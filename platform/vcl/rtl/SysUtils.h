// Number, date and time formatting and conversion, in the locale's conventions.
#pragma once

#include "platform/vcl/rtl/Classes.h"

#include <QLocale>
#include <QString>
#include <array>

namespace vcl {

// The locale's conventions, in the classic token language: in ShortDateFormat "d", "dd"
// are the day, "m", "mm" the month number, "mmm", "mmmm" its short and full name, "yy",
// "yyyy" the year, and "/" stands for DateSeparator.
struct TFormatSettings {
    QString ShortDateFormat;
    QString LongTimeFormat;
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QChar ThousandSeparator = ',';
    QChar DecimalSeparator = '.';
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;

    static TFormatSettings FromLocale(const QLocale& locale);
};

// The program's settings, loaded from QLocale::system() when the program starts.
extern TFormatSettings FormatSettings;

// Days since 1899-12-30 (day 0), proleptic Gregorian, for any year (also beyond 9999).
using TDayNumber = long long;
struct TCivilDate {
    long long Year;
    int Month; // 1..12
    int Day;   // 1..31
};
TDayNumber DayNumberFromCivil(long long year, int month, int day);
TCivilDate CivilFromDayNumber(TDayNumber day);

// Days since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;

// The date as text in ShortDateFormat; years beyond 9999 keep all their digits.
QString DateToStr(TDayNumber day, const TFormatSettings& fs = FormatSettings);
// Classic date/time pictures, e.g. "h:mm ampm".
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& fs = FormatSettings);
// Classic number pictures, e.g. "#,#" and `#,###" KB"`.
QString FormatFloat(const QString& picture, long double value,
                    const TFormatSettings& fs = FormatSettings);

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Strict text-to-real: optional "-" or "+", digits, optionally DecimalSeparator and digits,
// at least one character after the sign, nothing else (no blanks, no exponent).
bool TryStrToFloat(const QString& text, long double& value,
                   const TFormatSettings& fs = FormatSettings);
long double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings);

} // namespace vcl
