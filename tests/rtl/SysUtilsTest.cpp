/*
 * Checks date, time and number formatting and parsing against tables of expected text, with
 * settings drawn either from a named QLocale or from the locale variables of the process. Most
 * tests walk a local table of cases, and SCOPED_TRACE names the failing row where one is set. The
 * environment tests first set the variables through a scoped object, then build the settings, and
 * one of them also compares its dates with the output of the date command. Calendar tests cover
 * the day numbers on which the date texts rest: day 0 is 1899-12-30, and the fraction of a
 * TDateTime is the time of day.
 */
#include "platform/rtl/SysUtils.h"

#include "tests/support/ScopedEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace vcl;

namespace {

TFormatSettings SettingsFor(const char* name) {
    return TFormatSettings::FromLocale(QLocale(name));
}

// Builds a TDateTime as day number plus fraction: 13:05:09 is 47109 seconds, so 47109 / 86400.0,
// about 0.5452. The divisor must be a double, or the integer division would drop the time. Use it
// with a time only from day 0 on: 1899-12-29 06:00 would come out as -1 + 0.25 = -0.75, while the
// value for that moment is -1.25.
TDateTime at(long long y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return static_cast<double>(DayNumberFromCivil(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// The locale variables of the environment, all cleared and then those given set.
struct LocaleEnv {
    const char* Lang = nullptr;
    const char* Time = nullptr;
    const char* Numeric = nullptr;
    const char* Collate = nullptr;
    const char* All = nullptr;
};

// Every variable is either set or unset, so a value inherited from the shell cannot leak in. A
// leftover LC_ALL, for one, would override the LANG of a case. A null field means unset, which is
// not the same as set to an empty string.
void SetLocaleEnv(test::TScopedEnv& env, const LocaleEnv& e) {
    const std::pair<const char*, const char*> vars[] = {
        {"LANG", e.Lang},          {"LC_TIME", e.Time}, {"LC_NUMERIC", e.Numeric},
        {"LC_COLLATE", e.Collate}, {"LC_ALL", e.All},
    };
    for (const auto& [name, value] : vars) {
        if (value != nullptr) {
            env.Set(name, value);
        } else {
            env.Unset(name);
        }
    }
}

// What `date +%x` shows for a day in the current environment.
QString SystemDateText(const char* isoDay) {
    QProcess date;
    // Takes the variables as they stand at this moment, so SetLocaleEnv must have run before the
    // call for the command to see the locale of the case.
    date.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    date.start("date", {"-d", isoDay, "+%x"});
    // A command that cannot start, runs past ten seconds or exits with an error gives a text that
    // equals no date, so the comparison in the caller fails with a readable reason.
    if (!date.waitForFinished(10000) || date.exitCode() != 0) {
        return "date failed";
    }
    return QString::fromUtf8(date.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(FormatSettings, FromEnvironmentFollowsTheCLibrarysCategories) {
    struct Case {
        LocaleEnv Env;
        const char* ShortDate;
        // A slash in ShortDate is a placeholder for DateSep: "dd/mm/yyyy" with '.' gives
        // 14.04.2013. A Thousand of 0 means that digits are not grouped.
        char16_t DateSep, Thousand, Decimal;
        const char* Day; // 2013-04-14
    };
    // Fields not named in an initializer stay null and so are unset. The precedence shows in the
    // rows: LC_ALL first, then the variable of the category, then LANG.
    const Case cases[] = {
        {{.All = "en_US.UTF-8"}, "mm/dd/yyyy", u'/', u',', u'.', "04/14/2013"},
        // The C library's "%d/%m/%y": the year is widened.
        {{.All = "en_GB.UTF-8"}, "dd/mm/yyyy", u'/', u',', u'.', "14/04/2013"},
        {{.Lang = "de_DE.UTF-8"}, "dd/mm/yyyy", u'.', u'.', u',', "14.04.2013"},
        {{.Lang = "fr_FR.UTF-8"}, "dd/mm/yyyy", u'/', u'\u202F', u',', "14/04/2013"},
        {{.Lang = "ja_JP.UTF-8"},
         "yyyy\u5E74mm\u6708dd\u65E5",
         u'/',
         u',',
         u'.',
         "2013\u5E7404\u670814\u65E5"},
        // ISO dates from LC_TIME alone; the numbers stay those of LANG.
        {{.Lang = "en_US.UTF-8", .Time = "en_DK.UTF-8"},
         "yyyy/mm/dd",
         u'-',
         u',',
         u'.',
         "2013-04-14"},
        {{.Lang = "C.UTF-8", .Numeric = "de_DE.UTF-8"},
         "mm/dd/yyyy",
         u'/',
         u'.',
         u',',
         "04/14/2013"},
        // LC_ALL overrides every category.
        {{.Lang = "en_US.UTF-8",
          .Time = "en_DK.UTF-8",
          .Numeric = "en_US.UTF-8",
          .All = "de_DE.UTF-8"},
         "dd/mm/yyyy",
         u'.',
         u'.',
         u',',
         "14.04.2013"},
        // The C locale groups no digits.
        {{}, "mm/dd/yyyy", u'/', 0, u'.', "04/14/2013"},
        // A locale that is not installed leaves every category at "C", as in the tools.
        {{.Lang = "de_DE.UTF-8", .Numeric = "xx_YY.UTF-8"},
         "mm/dd/yyyy",
         u'/',
         0,
         u'.',
         "04/14/2013"},
    };
    for (const Case& c : cases) {
        // A new scope for each case, and SetLocaleEnv runs before FromEnvironment because the
        // settings are read from the variables at that call.
        test::TScopedEnv env;
        SetLocaleEnv(env, c.Env);
        SCOPED_TRACE(std::string(c.Env.Lang ? c.Env.Lang : "-") + " time " +
                     (c.Env.Time ? c.Env.Time : "-") + " all " + (c.Env.All ? c.Env.All : "-"));
        const TFormatSettings fs = TFormatSettings::FromEnvironment();
        EXPECT_EQ(fs.ShortDateFormat, QString::fromUtf8(c.ShortDate));
        EXPECT_EQ(fs.DateSeparator, QChar(c.DateSep));
        EXPECT_EQ(fs.ThousandSeparator, QChar(c.Thousand));
        EXPECT_EQ(fs.DecimalSeparator, QChar(c.Decimal));
        // The year has four digits here even where the C library's format has two. That is why the
        // comparison with the date command shortens 2013 to 13 on both sides: 14/04/2013 and
        // 14/04/13 then agree.
        const QString day = DateToStr(DayNumberFromCivil(2013, 4, 14), fs);
        EXPECT_EQ(day, QString::fromUtf8(c.Day));
        // The same text as the system's own tools, but for the widened year.
        EXPECT_EQ(QString(day).replace("2013", "13"),
                  SystemDateText("2013-04-14").replace("2013", "13"));
        // QChar(0) would put a null character into the expected text, so no grouping needs an
        // empty string. The result is 1234567 for "C" and 1.234.567 for German numbers.
        const QString group = c.Thousand == 0 ? QString() : QString(QChar(c.Thousand));
        EXPECT_EQ(FormatFloat("#,#", 1234567, fs), "1" + group + "234" + group + "567");
    }
}

TEST(FormatSettings, WidenedYearsKeepTheirCentury) {
    test::TScopedEnv env;
    SetLocaleEnv(env, {.All = "en_GB.UTF-8"});
    const TFormatSettings gb = TFormatSettings::FromEnvironment();
    // With the two-digit year of the C library these dates would read 14/12/01 and 01/06/00, and
    // the century would be lost.
    EXPECT_EQ(DateToStr(DayNumberFromCivil(1901, 12, 14), gb), "14/12/1901");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2100, 6, 1), gb), "01/06/2100");
}

TEST(FormatSettings, TranslateStrftimeFormat) {
    struct Case {
        const char* strftime;
        char16_t separator; // found between the fields, else "/"
        const char* classic;
    };
    // Only the found separator becomes the "/" placeholder; another slash is quoted to stay as it
    // is. In "%d.%m %D" the dot is the separator, so the slashes inside %D are quoted, and 14
    // April 2013 would show as 14.04 04/14/2013. Two-digit years widen to yyyy, a time field such
    // as %H yields nothing, and literal words are quoted so that their letters are not read as
    // fields.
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
        // The separator found here also goes into the translation below, since it decides which
        // characters become placeholders.
        const QChar separator = TFormatSettings::StrftimeDateSeparator(format, '/');
        EXPECT_EQ(separator, QChar(c.separator));
        EXPECT_EQ(TFormatSettings::TranslateStrftimeFormat(format, separator).toStdString(),
                  c.classic);
    }
}

TEST(CollationLocale, FromLcCollateUnlessLcAll) {
    struct Case {
        LocaleEnv Env;
        const char* Name;
    };
    // LC_ALL wins over LC_COLLATE, which wins over LANG. With none of them set, or with a locale
    // that is not installed, the result is "C".
    const Case cases[] = {
        {{.Lang = "C.UTF-8", .Collate = "en_US.UTF-8"}, "en_US"},
        {{.Lang = "fr_FR.UTF-8"}, "fr_FR"},
        {{.Lang = "en_US.UTF-8", .Collate = "de_DE.UTF-8", .All = "ja_JP.UTF-8"}, "ja_JP"},
        {{.Lang = "en_US.UTF-8", .Collate = "C.UTF-8"}, "C"},
        {{}, "C"},
        {{.Collate = "xx_YY.UTF-8"}, "C"},
    };
    for (const Case& c : cases) {
        test::TScopedEnv env;
        SetLocaleEnv(env, c.Env);
        EXPECT_EQ(CollationLocale().name().toStdString(), c.Name)
            << (c.Env.Collate ? c.Env.Collate : "-");
    }
    // The codeset after the dot and the modifier after the @ play no part in the name of the
    // locale.
    EXPECT_EQ(QLocaleFromPosixName("de_DE.ISO-8859-15@euro").name(), "de_DE");
    EXPECT_EQ(QLocaleFromPosixName("POSIX"), QLocale::c());
}

TEST(FormatSettings, FromLocaleTranslatesTheShortFormats) {
    struct Case {
        const char* locale;
        const char* shortDate;
        char16_t dateSep, thousand, decimal;
        const char* am;
        const char* longTime;
    };
    // Two-digit years stay as Qt gives them, as for en_US and de_DE, whereas FromEnvironment
    // widens them.
    const Case cases[] = {
        {"en_US", "M/d/yy", u'/', u',', u'.', "AM", "h:nn:ss ampm"},
        {"en_GB", "dd/mm/yyyy", u'/', u',', u'.', "am", "hh:nn:ss"},
        {"de_DE", "dd/mm/yy", u'.', u'.', u',', "AM", "hh:nn:ss"},
        // The French group separator is the narrow no-break space.
        {"fr_FR", "dd/mm/yyyy", u'/', u'\u202F', u',', "AM", "hh:nn:ss"},
        // Qt's C locale is the one whose short format names the month.
        {"C", "d mmm yyyy", u'/', u',', u'.', "AM", "hh:nn:ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const TFormatSettings fs = SettingsFor(c.locale);
        // Only the expected text is lowered, so the format under test must already be in lower
        // case: "M/d/yy" in the table stands for "m/d/yy".
        EXPECT_EQ(fs.ShortDateFormat.toStdString(), QString(c.shortDate).toLower().toStdString());
        EXPECT_EQ(fs.DateSeparator, QChar(c.dateSep));
        EXPECT_EQ(fs.TimeSeparator, QChar(':'));
        EXPECT_EQ(fs.ThousandSeparator, QChar(c.thousand));
        EXPECT_EQ(fs.DecimalSeparator, QChar(c.decimal));
        EXPECT_EQ(fs.TimeAMString.toStdString(), c.am);
        EXPECT_EQ(fs.LongTimeFormat.toStdString(), c.longTime);
    }
}

TEST(FormatSettings, FromLocaleNames) {
    const TFormatSettings de = SettingsFor("de_DE");
    // The name arrays count from 0: months from January, so 2 is March and 11 is December, and
    // days from Sunday, so 1 is Monday and 6 is Saturday.
    EXPECT_EQ(de.LongMonthNames[2], QString::fromUtf8("März"));
    EXPECT_EQ(de.LongDayNames[0], QString("Sonntag"));
    EXPECT_EQ(de.LongDayNames[6], QString("Samstag"));
    const TFormatSettings us = SettingsFor("en_US");
    EXPECT_EQ(us.ShortMonthNames[11], QString("Dec"));
    EXPECT_EQ(us.ShortDayNames[1], QString("Mon"));
    EXPECT_EQ(us.TimePMString, QString("PM"));
}

TEST(FormatSettings, TranslateQtFormat) {
    struct Case {
        const char* qt;
        char16_t dateSep;
        const char* classic;
    };
    // Qt tells months from minutes by case, M and m; the classic format writes m and n, so
    // "h:mm:ss AP t" becomes "h:nn:ss ampm", with the zone field and the space before it dropped.
    // Text in single quotes moves into double quotes, and a doubled single quote stands for the
    // character itself.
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

TEST(Calendar, KnownDayNumbers) {
    EXPECT_EQ(DayNumberFromCivil(1899, 12, 30), 0);
    EXPECT_EQ(DayNumberFromCivil(1900, 1, 1), 2);
    EXPECT_EQ(DayNumberFromCivil(1970, 1, 1), 25569);
    EXPECT_EQ(DayNumberFromCivil(2000, 2, 29), 36585);
    // This day and the next check that the count runs on into five-digit years without a gap.
    // Dates before day 0 are negative.
    EXPECT_EQ(DayNumberFromCivil(9999, 12, 31), 2958465);
    EXPECT_EQ(DayNumberFromCivil(10000, 1, 1), 2958466);
    EXPECT_EQ(DayNumberFromCivil(1, 1, 1), -693593);
}

TEST(Calendar, RoundTripAcrossEras) {
    // Every day of consecutive numbers must be the next calendar day.
    for (TDayNumber start : {-800000LL, -10LL, 36500LL, 2958000LL, 100000000LL}) {
        // Starts one day early so that the first day of the run also has a predecessor to be
        // compared with.
        TCivilDate prev = CivilFromDayNumber(start - 1);
        // The 1500 days of a run span more than four years. The starts are chosen so that the runs
        // reach years before 1, cross day 0, pass 2000-02-29 and cross from year 9999 into 10000.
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
    // 1600 is divisible by 400 and so is a leap year, although it is a century year.
    const TCivilDate leap = CivilFromDayNumber(DayNumberFromCivil(1600, 2, 29));
    EXPECT_EQ(leap.Year, 1600);
    EXPECT_EQ(leap.Month, 2);
    EXPECT_EQ(leap.Day, 29);
}

TEST(Calendar, UnixSecondsAndLocalTimes) {
    // Negative seconds must round down to the day: -1 is the last second of the day before the
    // epoch, while plain integer division would give 0 and so the epoch day itself.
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
    // Before day 0 the whole part is the day and the size of the fraction is the time after
    // midnight: day -1 and 0.25 of a day, which is 06:00.
    EXPECT_EQ(DateTimeFromLocal({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

TEST(DateToStr, LocalesAndYears) {
    const TDayNumber d = DayNumberFromCivil(2001, 3, 5);
    EXPECT_EQ(DateToStr(d, SettingsFor("en_GB")), "05/03/2001");
    EXPECT_EQ(DateToStr(d, SettingsFor("en_US")), "3/5/01");
    EXPECT_EQ(DateToStr(d, SettingsFor("de_DE")), "05.03.01");
    EXPECT_EQ(DateToStr(d, SettingsFor("fr_FR")), "05/03/2001");
    EXPECT_EQ(DateToStr(d, SettingsFor("C")), "5 Mar 2001");

    TFormatSettings hyphen = SettingsFor("en_GB");
    // Changing the separator alone is enough, because the short format holds only placeholders
    // where the separators go.
    hyphen.DateSeparator = '-';
    EXPECT_EQ(DateToStr(d, hyphen), "05-03-2001");

    const TFormatSettings gb = SettingsFor("en_GB");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(12345, 6, 7), gb), "07/06/12345");
    // A two-digit year keeps the last two digits, 12345 giving 45, while yyyy pads 207 to 0207 and
    // shows a longer year in full.
    EXPECT_EQ(DateToStr(DayNumberFromCivil(12345, 6, 7), SettingsFor("en_US")), "6/7/45");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(207, 1, 2), gb), "02/01/0207");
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
    // After an hour field mm means minutes, elsewhere the month: "h:mm" gives 9:07 and
    // "yyyy-mm-dd" gives 2001-03-05. The ampm field takes its text from the settings, so en_GB
    // shows pm in small letters, while AM/pm and a/p take it from the picture. The "c" picture
    // leaves out the time at exactly midnight.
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
    // NaN stands for no moment in time, so it must raise an error and not yield a text.
    EXPECT_THROW(FormatDateTime("c", std::nan(""), gb), EConvertError);
}

TEST(FormatFloat, Pictures) {
    const TFormatSettings us = SettingsFor("en_US");
    struct Case {
        const char* picture;
        // The width matters for 18446744073709551615, which needs 64 significant bits; a 53-bit
        // double would round it up to 18446744073709551616.
        long double value;
        const char* text;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding comes before the choice
    // of what to show, so 0.2 under "0" takes the third section, and -0.4 under "#,#" gives an
    // empty text without a sign. A "#" shows no digit for zero, which leaves " KB" alone. The
    // negative section replaces the minus sign, as in (5).
    const Case cases[] = {
        {"#,#", 0, ""},
        {"#,#", 7, "7"},
        {"#,#", 999, "999"},
        {"#,#", 1000, "1,000"},
        {"#,#", 25165824, "25,165,824"},
        {"#,#", 5368709120.0L, "5,368,709,120"},
        {"#,#", 18446744073709551615.0L, "18,446,744,073,709,551,615"},
        {"#,#", 1e30L, "1,000,000,000,000,000,000,000,000,000,000"},
        {"#,#", -1234, "-1,234"},
        {"#,#", 0.4L, ""},
        {"#,#", 0.5L, "1"},
        {"#,#", -0.4L, ""},
        {"#,###\" KB\"", 0, " KB"},
        {"#,###\" KB\"", 24576.4L, "24,576 KB"},
        {"#,###\" KB\"", 1023.5L, "1,024 KB"},
        {"#,###' KB'", 5242880, "5,242,880 KB"},
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"0", 0, "0"},
        {"000", 7, "007"},
        {"0.00", 0.125L, "0.13"},
        {"0.00", 1, "1.00"},
        {"0.##", 1, "1"},
        {"0.##", 1.5L, "1.5"},
        {"#,##0.00", 1234567.891L, "1,234,567.89"},
        {"0.0", 9.96L, "10.0"},
        {"0;(0)", -5, "(5)"},
        {"0;(0);\"zero\"", 0.2L, "zero"},
        {"0;(0);\"zero\"", 3, "3"},
        {"\"n=\"#", 42, "n=42"},
        {"", 1.5L, "1.5"},
        {"", 1e20L, "1E+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatFloat(c.picture, c.value, us).toStdString(), c.text)
            << static_cast<double>(c.value);
    }
}

TEST(FormatFloat, LocaleSeparators) {
    // The comma and point in a picture are fixed marks for grouping and decimals; the characters
    // shown come from the settings.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L, SettingsFor("de_DE")), "1.234,50");
    EXPECT_EQ(FormatFloat("#,#", 5368709120.0L, SettingsFor("fr_FR")),
              QString::fromUtf8("5\u202F368\u202F709\u202F120"));
    EXPECT_EQ(FormatFloat("#,###\" KB\"", 25165824, SettingsFor("de_DE")), "25.165.824 KB");
}

TEST(StrToFloat, StrictGrammar) {
    TFormatSettings point = SettingsFor("en_US");
    TFormatSettings comma = SettingsFor("de_DE");
    struct Case {
        const char* text;
        const TFormatSettings* fs;
        bool ok;
        long double value;
    };
    // 5000 nines exceed the range of long double and must be refused, while 1 at the 5001st
    // decimal place is too small for it and is accepted as 0. Both strings must outlive the table,
    // which holds pointers into them.
    const std::string huge(5000, '9');
    const std::string tiny = "0." + std::string(5000, '0') + "1";
    // Accepted is one optional sign, then ASCII digits with at most one decimal separator, the one
    // of the given settings. Digits may be missing on either side of the separator or on both, so
    // "." is 0, but a sign alone fails. Spaces, exponents, hex, names such as inf and digits of
    // other scripts are refused.
    const Case cases[] = {
        {"120", &point, true, 120},       {"1.5", &point, true, 1.5L},
        {"1.5", &comma, false, 0},        {"1,5", &comma, true, 1.5L},
        {"-5", &point, true, -5},         {"+7", &point, true, 7},
        {"5.", &point, true, 5},          {".5", &point, true, 0.5L},
        {".", &point, true, 0},           {"-.", &point, true, 0},
        {"0.1", &point, true, 0.1L},      {"", &point, false, 0},
        {"-", &point, false, 0},          {"5-", &point, false, 0},
        {"1.2.3", &point, false, 0},      {"--1", &point, false, 0},
        {" 1", &point, false, 0},         {"1 ", &point, false, 0},
        {"1e3", &point, false, 0},        {"0x10", &point, false, 0},
        {"inf", &point, false, 0},        {"\u0661\u0662", &point, false, 0},
        {huge.c_str(), &point, false, 0}, {tiny.c_str(), &point, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 20));
        // A marker that no accepted case yields, so that a write on failure shows up.
        long double v = -99;
        ASSERT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, *c.fs), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            // Negative zero compares equal to 0, so the check above would let it pass; "-." must
            // give a plain zero, and only the sign bit shows the difference.
            EXPECT_FALSE(std::signbit(v) && v == 0) << "negative zero";
        } else {
            EXPECT_EQ(v, -99) << "value must stay untouched";
        }
    }
    // StrToFloat follows the same grammar but reports a refused text by throwing, here for a point
    // where the German settings expect a comma.
    EXPECT_EQ(StrToFloat("12,25", comma), 12.25L);
    EXPECT_THROW(StrToFloat("12.25", comma), EConvertError);
}
