/*
 * Checks that text becomes a number by a strict grammar: an optional leading sign, digits and at
 * most one decimal separator of the given settings, with no blanks, exponent, hex or digits of
 * other scripts. One table runs through TryStrToFloat, and StrToFloat is then checked to raise
 * EConvertError on text with the wrong separator.
 */
#include "platform/rtl/FloatText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace vcl;

namespace {

TFormatSettings SettingsFor(const char* name) {
    return TFormatSettings::FromLocale(QLocale(name));
}

} // namespace

TEST(StrToFloat, StrictGrammar) {
    TFormatSettings point = SettingsFor("en_US");
    TFormatSettings comma = SettingsFor("de_DE");
    struct Case {
        const char* text;
        const TFormatSettings* fs;
        bool ok;
        long double value;
    };
    // About 10^5000 is beyond the range of long double and is refused, while 10^-5001 is merely
    // too small and becomes 0.
    const std::string huge(5000, '9');
    const std::string tiny = "0." + std::string(5000, '0') + "1";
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
        // No case has this value, so a failed call that wrote to v would show.
        long double v = -99;
        ASSERT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, *c.fs), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            // Negative zero equals 0, so EXPECT_EQ alone would let the sign of "-." through.
            EXPECT_FALSE(std::signbit(v) && v == 0) << "negative zero";
        } else {
            EXPECT_EQ(v, -99) << "value must stay untouched";
        }
    }
    EXPECT_EQ(StrToFloat("12,25", comma), 12.25L);
    EXPECT_THROW(StrToFloat("12.25", comma), EConvertError);
}
