// The command line's small grammars, case by case: names quoted for a terminal, the
// --exclude patterns, --min-size sizes and the GNU forms of the options.
#include "app/cli/CliOptions.h"
#include "app/cli/PathGlob.h"
#include "app/cli/TerminalText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each row pairs a raw name with what the terminal gets. A real backslash is doubled so that the
// output can be read back one way only: the four characters \x1b come out as \\x1b, while a single
// ESC byte comes out as \x1b.
TEST(QuoteForTerminal, ControlsInvalidBytesAndDirectionMarksAreQuotedTheRestStays) {
    const struct {
        // A std::string rather than a C string, because one name holds a NUL. Its length of 8 is
        // given explicitly, since a plain literal would end at "nul".
        std::string Name;
        std::string Shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
         "R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"a\nCompressed 9 files", "a\\nCompressed 9 files"},
        {"tab\there\rback", "tab\\there\\rback"},
        {"back\\slash", "back\\\\slash"},
        {"\\x1b", "\\\\x1b"}, // the text of an escape is not the escape
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"\x07\x08", "\\x07\\x08"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m"},                         // the one-character CSI
        {"\xe2\x80\xaegnp.exe", "\\u202egnp.exe"}, // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"\x9b", "\\x9b"},                // a lone C1 byte is not UTF-8 either
        {"cut\xe6\x97", "cut\\xe6\\x97"}, // a character cut short
        {"\xc0\xaf", "\\xc0\\xaf"},       // overlong
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        EXPECT_EQ(QuoteForTerminal(c.Name), c.Shown);
        // A second check, independent of the table's expected texts: no ASCII control and no DEL
        // may reach the output. Bytes from 0x80 up pass here, so the C1 and direction mark rows
        // rest on the comparison above.
        for (const char ch : QuoteForTerminal(c.Name)) {
            // Where char is signed, a byte such as 0xC3 would be negative and fail the lower bound
            // without this cast.
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << int{byte};
        }
    }
    // The QString overload must quote alike. The literal is split because a hex escape takes every
    // hex digit after it, so an unsplit "\x1bb" would be one escape and not ESC followed by "b".
    EXPECT_EQ(QuoteForTerminal(QString::fromUtf8("a\x1b"
                                                 "b")),
              QStringLiteral("a\\x1bb"));
}

TEST(PathGlob, NamesAtAnyDepthPathsFromTheTopAndFoldersOnly) {
    const struct {
        const char* Pattern;
        const char* Below;
        // Decides the result for a pattern ending in a slash: the two node_modules/ rows differ in
        // this flag alone.
        bool Folder;
        bool Matches;
    } cases[] = {
        {"*.log", "a.log", false, true},
        {"*.log", "deep/down/a.log", false, true},
        {"*.log", "a.log/inner", false, false},
        {"*.log", "a.logx", false, false},
        {"cache", "home/cache", true, true},
        {"cache", "home/cache/x", false, false},
        {"c?che", "cache", true, true},
        {"c?che", "c/che", true, false},
        {"[abc].txt", "b.txt", false, true},
        {"[!abc].txt", "b.txt", false, false},
        {"[!abc].txt", "d.txt", false, true},
        {"[a-c]x", "bx", false, true},
        {"[a-c]x", "dx", false, false},
        {"[]]", "]", false, true},
        {"[unclosed", "[unclosed", false, true},
        {"\\*", "*", false, true},
        {"\\*", "a", false, false},
        {"?", "\xc3\xa9", false, true}, // one character, two bytes
        {"?", "\xff", false, true},     // a byte that is not UTF-8 is one of its own
        {"src/*.o", "src/a.o", false, true},
        {"src/*.o", "lib/src/a.o", false, false},
        {"/src/*.o", "src/a.o", false, true},
        {"src/*", "src/a/b", false, false},
        {"src/**", "src/a/b", false, true},
        {"**/build", "a/b/build", true, true},
        {"**/build", "build", true, true},
        {"a/**/z", "a/z", false, true},
        {"a/**/z", "a/b/c/z", false, true},
        {"node_modules/", "web/node_modules", true, true},
        {"node_modules/", "web/node_modules", false, false},
        {"*", "anything/at/all", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " on " + c.Below);
        EXPECT_EQ(TPathGlob(c.Pattern).Matches(c.Below, c.Folder), c.Matches);
    }
}

// K, M, G and T count in thousands, and an added i makes it 1024. Overflow is refused at both
// stages: 18446744073709551616 is one too many for 64 bits as written, and 20000000T has small
// digits but multiplies out to 2e19, above the limit of about 1.8e19.
TEST(ReadByteSize, DecimalAndBinarySuffixes) {
    const struct {
        const char* Text;
        bool Read;
        std::uint64_t Bytes;
    } cases[] = {
        {"0", true, 0},
        {"4096", true, 4096},
        {"100k", true, 100000},
        {"100K", true, 100000},
        {"100kB", true, 100000},
        {"20M", true, 20000000},
        {"1G", true, 1000000000},
        {"2T", true, 2000000000000},
        {"1Ki", true, 1024},
        {"3MiB", true, 3 * 1024 * 1024},
        {"1Gi", true, 1024ULL * 1024 * 1024},
        {"512B", true, 512},
        {"18446744073709551615", true, 18446744073709551615ULL},
        {"18446744073709551616", false, 0},
        {"20000000T", false, 0},
        {"", false, 0},
        {"k", false, 0},
        {"1.5M", false, 0},
        {"-1", false, 0},
        {"1 M", false, 0},
        {"1m", false, 0},
        {"1Bi", false, 0},
        {"1i", false, 0},
        {"1MM", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // A starting value that no row expects, so a refused text which still wrote to the output,
        // even a zero, is noticed.
        std::uint64_t bytes = 7;
        EXPECT_EQ(ReadByteSize(QString::fromLatin1(c.Text), bytes), c.Read);
        EXPECT_EQ(bytes, c.Read ? c.Bytes : 7);
    }
}

TEST(CliArguments, GnuShortFormsAndBundlesAreTakenSingleDashLongOptionsRefused) {
    auto parse = [](QStringList arguments) {
        // The parser gets a whole argument list, program name first, so the command word must come
        // second.
        arguments.prepend(QStringLiteral("dormavik-cli"));
        return ParseCliArguments(arguments);
    };
    const struct {
        QStringList Arguments;
        // Rows that give no days expect the default of 120.
        long double Days;
        TRowFormat Format;
        // In -x0d365 the x and 0 take no value, so the bundle goes on to d, which takes the rest,
        // 365, as its own.
        bool Null;
        bool OneFileSystem;
    } taken[] = {
        {{"list", "-d", "365", "f"}, 365, TRowFormat::Text, false, false},
        {{"list", "-d365", "f"}, 365, TRowFormat::Text, false, false},
        {{"list", "--days=365", "f"}, 365, TRowFormat::Text, false, false},
        {{"list", "-fjson", "f"}, 120, TRowFormat::Json, false, false},
        {{"list", "-f", "tsv", "f"}, 120, TRowFormat::Tsv, false, false},
        {{"list", "-x0d365", "f"}, 365, TRowFormat::Text, true, true},
        {{"list", "-0", "-x", "f", "-d", "7"}, 7, TRowFormat::Text, true, true},
        {{"list", "--null", "--one-file-system", "f"}, 120, TRowFormat::Text, true, true},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        const TCliRequest request = parse(c.Arguments);
        // Stops here on a refusal, since the options below mean something only for a request that
        // is to run.
        ASSERT_EQ(request.Kind, TCliRequest::kRun) << request.Text.constData();
        EXPECT_EQ(request.Options.Days, c.Days);
        EXPECT_EQ(request.Options.Format, c.Format);
        EXPECT_EQ(request.Options.Null, c.Null);
        EXPECT_EQ(request.Options.OneFileSystem, c.OneFileSystem);
        // Exactly one folder also shows that no option value was left over: an untaken 365 in "-d
        // 365 f" would be listed as a folder.
        EXPECT_EQ(request.Options.Folders, std::vector<std::string>{"f"});
    }
    const struct {
        QStringList Arguments;
        // A piece the message must contain. It ties each refusal to its own cause, so a row cannot
        // pass by being refused for something else.
        const char* Named;
    } refused[] = {
        {{"list", "-days", "3", "f"}, "'--days'"},
        {{"list", "-format=json", "f"}, "'--format'"},
        {{"compress", "-dry-run", "f"}, "'--dry-run'"},
        {{"list", "-exclude", "x", "f"}, "'--exclude'"},
        {{"list", "-0", "--format", "json", "f"}, "-0"},
        {{"compress", "-0", "f"}, "-0"},
        {{"list", "--from", "-"}, "--from"},
        {{"compress", "--from", "-", "f"}, "no folders"},
        {{"compress", "--from", "-", "-x"}, "--one-file-system"},
        {{"list", "--min-size", "1.5M", "f"}, "'1.5M'"},
        {{"list", "--exclude=", "f"}, "--exclude"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        const TCliRequest request = parse(c.Arguments);
        EXPECT_EQ(request.Kind, TCliRequest::kUsageError);
        EXPECT_NE(request.Text.indexOf(c.Named), -1) << request.Text.constData();
    }
    // A value that only looks like a long option is a value.
    const TCliRequest value = parse({"list", "--exclude", "-days", "-d", "-5", "f"});
    ASSERT_EQ(value.Kind, TCliRequest::kRun) << value.Text.constData();
    // The same -days is refused above where an option is expected; here --exclude is still waiting
    // for its value and takes it whole.
    EXPECT_EQ(value.Options.Excludes, std::vector<std::string>{"-days"});
    EXPECT_EQ(value.Options.Days, -5);
}

} // namespace
