/*
 * Checks how format settings are derived from two sources: the locale variables of the
 * environment, and a given QLocale. For the environment, each case sets the variables, builds the
 * settings, formats a day and a number with them and compares the day with what the system's date
 * command prints. The collation locale is looked up from the same variables. The two sources
 * differ on purpose in places, such as the width of the year and the grouping of the C locale.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/DateTokens.h"
#include "platform/rtl/DayNumbers.h"
#include "platform/rtl/NumberPictures.h"
#include "tests/support/ScopedEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace vcl;

namespace {

TFormatSettings SettingsFor(const char* name) {
    return TFormatSettings::FromLocale(QLocale(name));
}

// The locale variables of the environment, all cleared and then those given set.
struct LocaleEnv {
    // A null member means that the variable is unset, which is not the same as setting it to an
    // empty text.
    const char* Lang = nullptr;
    const char* Time = nullptr;
    const char* Numeric = nullptr;
    const char* Collate = nullptr;
    const char* All = nullptr;
};

// Touches all five variables, also those the case does not name, so that nothing from the shell
// that runs the tests can change a result.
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
    // The command reads the locale from its environment, so SetLocaleEnv must have run before this
    // is called.
    QProcess date;
    date.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    date.start("date", {"-d", isoDay, "+%x"});
    // The text returned on failure matches no date, so a missing or hanging command (10 seconds at
    // most) fails the comparison and does not pass unnoticed.
    if (!date.waitForFinished(10000) || date.exitCode() != 0) {
        return "date failed";
    }
    // The command ends its output with a line break, which trimmed() takes off.
    return QString::fromUtf8(date.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(FormatSettings, FromEnvironmentFollowsTheCLibrarysCategories) {
    struct Case {
        LocaleEnv Env;
        const char* ShortDate;
        // A '/' in ShortDate stands for DateSep when a date is written: "dd/mm/yyyy" with '.'
        // gives 14.04.2013. A Thousand of 0 means that digits are not grouped.
        char16_t DateSep, Thousand, Decimal;
        const char* Day; // 2013-04-14
    };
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
        test::TScopedEnv env;
        SetLocaleEnv(env, c.Env);
        SCOPED_TRACE(std::string(c.Env.Lang ? c.Env.Lang : "-") + " time " +
                     (c.Env.Time ? c.Env.Time : "-") + " all " + (c.Env.All ? c.Env.All : "-"));
        // The variables are read here, so they must be set before this call.
        const TFormatSettings fs = TFormatSettings::FromEnvironment();
        EXPECT_EQ(fs.ShortDateFormat, QString::fromUtf8(c.ShortDate));
        EXPECT_EQ(fs.DateSeparator, QChar(c.DateSep));
        EXPECT_EQ(fs.ThousandSeparator, QChar(c.Thousand));
        EXPECT_EQ(fs.DecimalSeparator, QChar(c.Decimal));
        // Day 14 cannot be taken for a month, so a swapped order shows. In the comparison with the
        // system's text, 2013 is cut to 13 on both sides, as some locales already print four
        // digits there and others two.
        const QString day = DateToStr(DayNumberFromCivil(2013, 4, 14), fs);
        EXPECT_EQ(day, QString::fromUtf8(c.Day));
        // The same text as the system's own tools, but for the widened year.
        EXPECT_EQ(QString(day).replace("2013", "13"),
                  SystemDateText("2013-04-14").replace("2013", "13"));
        // With no separator the group text must be empty, as QChar(0) would put a NUL character
        // into the expected text. The C locale then gives 1234567, and en_US gives 1,234,567.
        const QString group = c.Thousand == 0 ? QString() : QString(QChar(c.Thousand));
        EXPECT_EQ(FormatFloat("#,#", 1234567, fs), "1" + group + "234" + group + "567");
    }
}

TEST(FormatSettings, WidenedYearsKeepTheirCentury) {
    test::TScopedEnv env;
    SetLocaleEnv(env, {.All = "en_GB.UTF-8"});
    const TFormatSettings gb = TFormatSettings::FromEnvironment();
    // With two digits 1901 would read as 01 and 2100 as 00, and the century would be lost.
    EXPECT_EQ(DateToStr(DayNumberFromCivil(1901, 12, 14), gb), "14/12/1901");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2100, 6, 1), gb), "01/06/2100");
}

TEST(CollationLocale, FromLcCollateUnlessLcAll) {
    struct Case {
        LocaleEnv Env;
        const char* Name;
    };
    // LC_ALL wins over LC_COLLATE, which wins over LANG. An LC_COLLATE of C counts as a choice and
    // does not fall back to LANG, while a locale that is not installed ends at C.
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
    // The character set after the dot and the modifier after the @ are dropped before the lookup.
    EXPECT_EQ(QLocaleFromPosixName("de_DE.ISO-8859-15@euro").name(), "de_DE");
    // POSIX is another name for the C locale.
    EXPECT_EQ(QLocaleFromPosixName("POSIX"), QLocale::c());
}

TEST(FormatSettings, FromLocaleTranslatesTheShortFormats) {
    struct Case {
        const char* locale;
        const char* shortDate;
        char16_t dateSep, thousand, decimal;
        const char* am;
        // Minutes are written "nn", because "mm" already means the month.
        const char* longTime;
    };
    // Unlike the settings from the environment, a two-digit year stays as Qt gives it (en_US,
    // de_DE), and the C locale groups digits with a comma.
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
        // The expected text is lower-cased first, so "M/d/yy" in the table stands for "m/d/yy".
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
    // Months count from 0, so index 2 is March.
    EXPECT_EQ(de.LongMonthNames[2], QString::fromUtf8("März"));
    // The week starts with Sunday at index 0 and ends with Saturday at 6, whereas Qt numbers
    // Monday 1 and Sunday 7.
    EXPECT_EQ(de.LongDayNames[0], QString("Sonntag"));
    EXPECT_EQ(de.LongDayNames[6], QString("Samstag"));
    const TFormatSettings us = SettingsFor("en_US");
    EXPECT_EQ(us.ShortMonthNames[11], QString("Dec"));
    EXPECT_EQ(us.ShortDayNames[1], QString("Mon"));
    EXPECT_EQ(us.TimePMString, QString("PM"));
}
