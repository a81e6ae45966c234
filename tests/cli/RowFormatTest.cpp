// The pieces of the command line's JSON Lines that a tree cannot easily show: UTF-8
// validity at its edges, string escapes, ISO dates far from today, and cutting a path to
// a terminal's width.
#include "app/cli/RowFormat.h"

#include "app/cli/TerminalText.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(RowFormat, Utf8Validity) {
    const struct {
        std::string Bytes;
        bool Valid;
    } cases[] = {
        {"", true},
        {"plain.txt", true},
        {"R\xc3\xa9sum\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true}, // U+1F600, four bytes
        {"\xef\xbf\xbd", true},     // a real replacement character
        {"\xff", false},
        {"\xc3", false},             // cut short
        {"\xc0\xaf", false},         // overlong "/"
        {"\xe0\x80\xaf", false},     // overlong, three bytes
        {"\xed\xa0\x80", false},     // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", false}, // beyond U+10FFFF
        {std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);
    }
}

TEST(RowFormat, JsonStringEscapes) {
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString("tab\tnew\nret\r"), "\"tab\\tnew\\nret\\r\"");
    EXPECT_EQ(JsonString(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\\u007f\"");
    EXPECT_EQ(JsonString("R\xc3\xa9sum\xc3\xa9"), "\"R\xc3\xa9sum\xc3\xa9\"");
}

TEST(RowFormat, IsoDatesOfAnyYear) {
    EXPECT_EQ(IsoDate(vcl::DayNumberFromCivil(2020, 2, 29)), "2020-02-29");
    EXPECT_EQ(IsoDate(vcl::DayNumberFromCivil(1, 1, 1)), "0001-01-01");
    EXPECT_EQ(IsoDate(vcl::DayNumberFromCivil(1899, 12, 30)), "1899-12-30");
    EXPECT_EQ(IsoDate(vcl::DayNumberFromCivil(12345, 6, 7)), "+12345-06-07");
    EXPECT_EQ(IsoDate(vcl::DayNumberFromCivil(-44, 3, 15)), "-0044-03-15");
}

TEST(TerminalText, KeepsTheEndOfAPath) {
    // Cell widths are the C library's, for a UTF-8 terminal.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(KeepEnd(QStringLiteral("/home/user/"), 20), QStringLiteral("/home/user/"));
    EXPECT_EQ(KeepEnd(QStringLiteral("/home/user/Documents/"), 11),
              QString(QChar(0x2026)) + QStringLiteral("Documents/"));
    // A wide character takes two cells and is never cut in half.
    EXPECT_EQ(DisplayWidth(QStringLiteral("a\u6587b")), 4);
    EXPECT_EQ(KeepEnd(QStringLiteral("xx\u6587b"), 3),
              QString(QChar(0x2026)) + QStringLiteral("b"));
    EXPECT_EQ(KeepEnd(QStringLiteral("abc"), 0), QString());
    std::setlocale(LC_CTYPE, previous.c_str());
}

} // namespace
