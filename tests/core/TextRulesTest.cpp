/*
 * Checks the rules for reading a number out of loose text, for choosing between two strings and
 * for turning a short date format with a named month into a numeric one. Tables run their rows in
 * a loop, and the number table tries each row under a point and a comma locale. Tests that touch
 * the program-wide FormatSettings save a copy first and assign it back last, as later code would
 * otherwise read the wrong separators.
 */
#include "app/core/TextRules.h"

#include "app/core/ModuleStartup.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace vcl;

namespace {

TFormatSettings PointSettings() {
    return TFormatSettings::FromLocale(QLocale("en_US"));
}
TFormatSettings CommaSettings() {
    return TFormatSettings::FromLocale(QLocale("de_DE"));
}

} // namespace

TEST(NumberFromText, TableForBothDecimalSeparators) {
    const TFormatSettings point = PointSettings();
    const TFormatSettings comma = CommaSettings();
    struct Case {
        const char* text;
        long double withPoint;
        long double withComma;
    };
    // Other characters are skipped rather than ending the number: "12a0" gives 120, and "1e3"
    // gives 13 because e is no exponent. A comma is dropped under both settings, so "1,5" is 15
    // either way, while "1.5" gives 0 where the point is not the decimal separator. Misplaced
    // signs and repeated points also give 0.
    const Case cases[] = {
        {"120", 120, 120},
        {"120 days", 120, 120},
        {"   120 days", 120, 120},
        {"1.5", 1.5L, 0},
        {"1,5", 15, 15},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"12a0", 120, 120},
        {"1e3", 13, 13},
        {"5-", 0, 0},
        {"1.2.3", 0, 0},
        {"--1", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"-.", 0, 0},
        {"abc", 0, 0},
        {"days", 0, 0},
        {"", 0, 0},
        {"1\u00A0000", 1000, 1000},
        {"\u0661\u0662", 0, 0},
        {"  -0.25 d", -0.25L, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Decoded as UTF-8 because two rows hold a no-break space and Arabic-Indic digits; the
        // former is skipped, the latter do not count as digits.
        EXPECT_EQ(NumberFromText(QString::fromUtf8(c.text), point), c.withPoint);
        EXPECT_EQ(NumberFromText(QString::fromUtf8(c.text), comma), c.withComma);
    }
}

TEST(NumberFromText, ReadsTheProgramsDecimalSeparator) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings = CommaSettings();
    // The overload without settings reads the global at the time of the call.
    EXPECT_EQ(NumberFromText("1.5"), 0);
    FormatSettings = PointSettings();
    EXPECT_EQ(NumberFromText("1.5"), 1.5L);
    FormatSettings = saved;
}

TEST(ChooseText, PicksByFlag) {
    EXPECT_EQ(ChooseText(true, "Yes", "No"), "Yes");
    EXPECT_EQ(ChooseText(false, "Yes", "No"), "No");
}

TEST(ShortDateRule, NamedMonthsBecomeNumeric) {
    struct Case {
        const char* format;
        const char* result;
    };
    // A named month, matched in either case, replaces the whole format, not just its month part;
    // numeric formats stay untouched, two-digit years included.
    const Case cases[] = {
        {"dd-mmm-yy", "dd/mm/yyyy"},  {"dddd, d mmmm yyyy", "dd/mm/yyyy"},
        {"d-MmM-yyyy", "dd/mm/yyyy"}, {"d/MM/yyyy", "d/MM/yyyy"},
        {"M/d/yy", "M/d/yy"},         {"dd.mm.yy", "dd.mm.yy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TFormatSettings fs = PointSettings();
        fs.ShortDateFormat = c.format;
        ForceNumericShortDate(fs);
        EXPECT_EQ(fs.ShortDateFormat, c.result);
    }
}

TEST(ShortDateRule, StartupOnTheProgramsSettings) {
    const TFormatSettings saved = FormatSettings;
    // Qt's C locale is the one whose short format names the month ("d MMM yyyy").
    FormatSettings = TFormatSettings::FromLocale(QLocale::c());
    // The slash in a format stands for this separator, so dd/mm/yyyy prints 05-03-2001 below.
    FormatSettings.DateSeparator = '-';
    FunctionLibStartup();
    EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2001, 3, 5)), "05-03-2001");

    FormatSettings = TFormatSettings::FromLocale(QLocale("de_DE"));
    FunctionLibStartup();
    // The German format is already numeric and keeps its short year.
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2001, 3, 5)), "05.03.01");
    FormatSettings = saved;
}

TEST(ModuleStartup, LoadsTheLocaleThenMakesShortDatesNumeric) {
    const TFormatSettings saved = FormatSettings;
    // A marker no locale uses: it survives if startup applies the date rule without loading the
    // locale.
    FormatSettings.DecimalSeparator = 'x';
    FormatSettings.ShortDateFormat = "dd-mmm-yy";
    StartModules();
    TFormatSettings expected = TFormatSettings::FromEnvironment();
    // Repeats the two startup steps in the same order, so the expectation fits whatever locale the
    // machine has.
    ForceNumericShortDate(expected);
    EXPECT_EQ(FormatSettings.DecimalSeparator, expected.DecimalSeparator);
    EXPECT_EQ(FormatSettings.ShortDateFormat, expected.ShortDateFormat);
    EXPECT_FALSE(FormatSettings.ShortDateFormat.toUpper().contains("MMM"));
    FormatSettings = saved;
}
