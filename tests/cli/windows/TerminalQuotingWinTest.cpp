// The terminal quoting on Windows: paths show as typed, with their backslashes, and what
// is escaped is spelled with "<" and ">", which no Windows name holds.
#include "app/cli/TerminalText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(QuoteForTerminalOnWindows, PathsShowAsTypedAndEscapesCannotBeNames) {
    const struct {
        std::string Name;
        std::string Shown;
    } cases[] = {
        {"C:\\Users\\x\\y.txt", "C:\\Users\\x\\y.txt"},
        {"\\\\?\\C:\\tmp\\new", "\\\\?\\C:\\tmp\\new"}, // "\t" and "\n" are path text here
        {"C:\\u202egnp.exe", "C:\\u202egnp.exe"},
        {"C:\\\xe2\x80\xaegnp.exe", "C:\\<U+202E>gnp.exe"}, // the same look, told apart
        {"R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
         "R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {"\x1b[31mred", "<U+001B>[31mred"},
        {"a\nCompressed 9 files", "a<U+000A>Compressed 9 files"},
        {"tab\there\rback", "tab<U+0009>here<U+000D>back"},
        {std::string("nul\0byte", 8), "nul<U+0000>byte"},
        {"del\x7f", "del<U+007F>"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 <U+009B>31m"},
        {"<U+001B>", "<U+003C>U+001B<U+003E>"}, // the text of an escape is not the escape
        {"\xed\xa0\x80x", "<xED><xA0><x80>x"},  // an unpaired surrogate in WTF-8
        {"bad\xff", "bad<xFF>"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        EXPECT_EQ(QuoteForTerminal(c.Name), c.Shown);
        for (const char ch : QuoteForTerminal(c.Name)) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << int{byte};
        }
    }
    EXPECT_EQ(QuoteForTerminal(QStringLiteral("C:\\a\\b")), QStringLiteral("C:\\a\\b"));
}

} // namespace
