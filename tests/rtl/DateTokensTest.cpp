/*
 * Checks how dates and times become text, from the system's format to the final string. Formats in
 * strftime or Qt notation are first translated into one classic notation, where a slash stands for
 * the locale's date separator and other fixed text is quoted. DateToStr and FormatDateTime then
 * fill such pictures in with the names and separators of a TFormatSettings. Days are whole numbers
 * and the time of day is the fraction, so the edge cases lie at midnight and before day 0.
 */
#include "platform/rtl/DateTokens.h"

#include "platform/rtl/ConvertError.h"
#include "platform/rtl/DayNumbers.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

TFormatSettings SettingsFor(const char* name) {
    return TFormatSettings::FromLocale(QLocale(name));
}

// Builds a date with its time as a fraction of 86400 seconds: 13:05:09 is 46800 + 300 + 9 = 47109
// seconds, about 0.5452 of a day.
TDateTime at(long long y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return static_cast<double>(DayNumberFromCivil(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

} // namespace

TEST(FormatSettings, TranslateStrftimeFormat) {
    struct Case {
        const char* strftime;
        char16_t separator; // found between the fields, else "/"
        const char* classic;
    };
    // The separator found in the format becomes a slash, and a real slash beside another separator
    // is quoted: in "%d.%m %D" the dot is the separator, so the slashes of %D are fixed text. Time
    // fields such as %H are dropped.
    const Case cases[] = {
        {"%d.%m.%Y", u'.', "dd/mm/yyyy"},
        {"%m/%d/%y", u'/', "mm/dd/yyyy"},
        {"%-d/%-m/%y", u'/', "d/m/yyyy"},
        {"%e-%b-%Ey", u'-', "d/mmm/yyyy"}, // names a month: the start-up rule's case
        {"%A %d %B %Y", u'/', "dddd dd mmmm yyyy"},
        {"%F", u'/', "yyyy-mm-dd"},
        {"%d.%m %D", u'.', "dd/mm mm\"/\"dd\"/\"yyyy"},
        {"%Y. %m. %d.", u'.', "yyyy/ mm/ dd/"},
        {"%d%%%H", u'/', "dd\"%\""},
        {"Day %d", u'/', "\"Day\" dd"},
        {"%Y\u5E74%m\u6708%d\u65E5", u'/', "yyyy\u5E74mm\u6708dd\u65E5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strftime);
        const QString format = QString::fromUtf8(c.strftime);
        const QChar separator = TFormatSettings::StrftimeDateSeparator(format, '/');
        EXPECT_EQ(separator, QChar(c.separator));
        EXPECT_EQ(TFormatSettings::TranslateStrftimeFormat(format, separator).toStdString(),
                  c.classic);
    }
}

TEST(FormatSettings, TranslateQtFormat) {
    struct Case {
        const char* qt;
        char16_t dateSep;
        const char* classic;
    };
    // Minutes turn from mm into nn, because mm means the month in the classic notation, and the
    // time zone field t disappears. Text in single quotes comes out in double quotes.
    const Case cases[] = {
        {"dd-MMM-yy", u'-', "dd/mmm/yy"},
        {"dddd, d MMMM yyyy", u'/', "dddd, d mmmm yyyy"},
        {"yy. M. d.", u'.', "yy/ m/ d/"},
        {"d.MM.yy 'г'.", u'.', "d/mm/yy \"г\"/"},
        {"h:mm:ss AP t", u'/', "h:nn:ss ampm"},
        {"HH:mm", u'/', "hh:nn"},
        {"yyyy-MM-dd", u'-', "yyyy/mm/dd"},
        // A slash that is not the separator must not turn into one.
        {"dd.MM/yyyy", u'.', "dd/mm\"/\"yyyy"},
        {"d 'de' MMMM", u'/', "d \"de\" mmmm"},
        {"d ''x''", u'/', "d \"'x'\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(TFormatSettings::TranslateQtFormat(QString::fromUtf8(c.qt), c.dateSep, ':')
                      .toStdString(),
                  c.classic);
    }
}

TEST(DateToStr, LocalesAndYears) {
    const TDayNumber d = DayNumberFromCivil(2001, 3, 5);
    EXPECT_EQ(DateToStr(d, SettingsFor("en_GB")), "05/03/2001");
    EXPECT_EQ(DateToStr(d, SettingsFor("en_US")), "3/5/01");
    EXPECT_EQ(DateToStr(d, SettingsFor("de_DE")), "05.03.01");
    EXPECT_EQ(DateToStr(d, SettingsFor("fr_FR")), "05/03/2001");
    EXPECT_EQ(DateToStr(d, SettingsFor("C")), "5 Mar 2001");

    TFormatSettings hyphen = SettingsFor("en_GB");
    // The slashes in the picture are placeholders, so changing the separator alone changes the
    // output.
    hyphen.DateSeparator = '-';
    EXPECT_EQ(DateToStr(d, hyphen), "05-03-2001");

    const TFormatSettings gb = SettingsFor("en_GB");
    // A four-digit year field is a minimum width: 12345 is printed whole and 207 is padded to
    // 0207. The two-digit field keeps only the remainder, 12345 mod 100 = 45.
    EXPECT_EQ(DateToStr(DayNumberFromCivil(12345, 6, 7), gb), "07/06/12345");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(12345, 6, 7), SettingsFor("en_US")), "6/7/45");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(207, 1, 2), gb), "02/01/0207");
    // Day 0 is 30 December 1899, the origin of the day numbers.
    EXPECT_EQ(DateToStr(0, gb), "30/12/1899");
}

TEST(FormatDateTime, TimesAndPictures) {
    const TFormatSettings us = SettingsFor("en_US");
    const TFormatSettings gb = SettingsFor("en_GB");
    struct Case {
        const char* format;
        TDateTime value;
        const TFormatSettings* fs;
        const char* text;
    };
    // mm after an hour means minutes, elsewhere the month. Hour 0 shows as 12 AM, and 13 as 1 pm.
    // The picture "c" leaves the time out at exact midnight. For -1.25 the day is -1, 29 December
    // 1899, and the fraction 0.25 is read as 06:00.
    const Case cases[] = {
        {"h:mm ampm", at(2001, 3, 5, 0, 0), &us, "12:00 AM"},
        {"h:mm ampm", at(2001, 3, 5, 9, 7), &us, "9:07 AM"},
        {"h:mm ampm", at(2001, 3, 5, 12, 0), &us, "12:00 PM"},
        {"h:mm ampm", at(2001, 3, 5, 23, 59), &us, "11:59 PM"},
        {"h:mm ampm", at(2001, 3, 5, 13, 5), &gb, "1:05 pm"},
        {"hh:nn:ss", at(2001, 3, 5, 13, 5, 9), &gb, "13:05:09"},
        {"h:m AM/pm", at(2001, 3, 5, 14, 3), &us, "2:3 pm"},
        {"h a/p", at(2001, 3, 5, 1, 0), &us, "1 a"},
        {"yyyy-mm-dd", at(2001, 3, 5), &us, "2001-03-05"},
        {"dddd d mmmm yy", at(2001, 3, 5), &us, "Monday 5 March 01"},
        {"ddd, mmm", at(2001, 3, 5), &us, "Mon, Mar"},
        {"ddddd", at(2001, 3, 5), &gb, "05/03/2001"},
        {"c", at(2001, 3, 5, 13, 5, 9), &gb, "05/03/2001 13:05:09"},
        {"c", at(2001, 3, 5), &gb, "05/03/2001"},
        {"\"day\" d 'at' h", at(2001, 3, 5, 8), &gb, "day 5 at 8"},
        // Milliseconds rounding past midnight carry into the next day.
        {"dd hh:nn:ss.zzz", at(2001, 3, 5) + 0.99999999999, &gb, "06 00:00:00.000"},
        // Before day 0 the fraction still counts from midnight.
        {"yyyy-mm-dd hh:nn", -1.25, &gb, "1899-12-29 06:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDateTime(c.format, c.value, *c.fs).toStdString(), c.text);
    }
    // A value that is not a number has no day to print, so it must throw instead of giving some
    // text.
    EXPECT_THROW(FormatDateTime("c", std::nan(""), gb), EConvertError);
}
