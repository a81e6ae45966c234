/*
 * Checks the text FormatFloat makes from a number and a picture, first over a table of pictures
 * with the en_US separators and then with those of other locales. In a picture ',' and '.' only
 * mark grouping and the decimal point; the characters written come from the settings.
 */
#include "platform/rtl/NumberPictures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace vcl;

namespace {

TFormatSettings SettingsFor(const char* name) {
    return TFormatSettings::FromLocale(QLocale(name));
}

} // namespace

TEST(FormatFloat, Pictures) {
    const TFormatSettings us = SettingsFor("en_US");
    struct Case {
        const char* picture;
        long double value;
        const char* text;
    };
    // Rounding comes before the choice of section and of digits, and halves go away from zero: 2.5
    // gives 3 and -2.5 gives -3. So 0.2 rounds to 0 and takes the third section, "zero", and 0.4
    // under "#,#" leaves nothing, as '#' shows no lone zero. 1e30 fits no 64-bit integer, so
    // digits cannot come from one.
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
    // The same picture as in the table above, yet '.' now groups and ',' is the decimal separator.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L, SettingsFor("de_DE")), "1.234,50");
    EXPECT_EQ(FormatFloat("#,#", 5368709120.0L, SettingsFor("fr_FR")),
              QString::fromUtf8("5\u202F368\u202F709\u202F120"));
    EXPECT_EQ(FormatFloat("#,###\" KB\"", 25165824, SettingsFor("de_DE")), "25.165.824 KB");
}
