/*
 * Turns the argument list into a request: run a command, show the help or the version, or report a
 * usage error. Arguments arrive with one Latin-1 character per byte; paths and patterns go back to
 * bytes unchanged, while text meant for reading is decoded in the locale's encoding.
 * ParseCliArguments looks for long options with a single dash before the parser sees them, then
 * answers help and version, then picks the command and checks the options, some of which depend on
 * it. The readers for day counts and sizes write their result only on success.
 */
#include "app/cli/CliOptions.h"

#include "app/cli/TerminalText.h"
#include "platform/rtl/SysUtils.h"

#include <QCommandLineParser>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Undoes the Latin-1 decoding of an argument: character U+00E9 becomes byte 0xE9 again. The result
// need not be valid text, so it suits paths and patterns, not messages.
QByteArray Bytes(const QString& latin1) {
    return latin1.toLatin1();
}

// Decodes the argument's original bytes as the locale's text. In a UTF-8 locale U+00C3 U+00A9
// stand for the bytes C3 A9 and come out as the one character U+00E9.
QString Local(const QString& latin1) {
    return QString::fromLocal8Bit(latin1.toLatin1());
}

// Backslashes are doubled so that the help shows \t and \xHH as written. Keep the text ASCII: it
// is read with fromLatin1, which would split a multi-byte character.
const char* const kDescription =
    "Lists files not accessed for a number of days, and asks btrfs to keep them compressed.\n"
    "\n"
    "Commands:\n"
    "  list       print the files, in the order of the window's list\n"
    "  compress   compress the files that list prints and that are not yet compressed\n"
    "  decompress store the files that list prints as compressed as they are again\n"
    "\n"
    "Short options take their value attached or as the next argument (-d 365, -d365,\n"
    "-fjson); flags may be bundled (-x0). Long options take two dashes.\n"
    "Sizes are shown in decimal units: 1 KB is 1,000 bytes, 1 MB 1,000 KB. Names shown\n"
    "on a terminal are quoted: \\\\ \\t \\n \\r, other control characters and bytes that\n"
    "are not UTF-8 as \\xHH, C1 controls and direction marks as \\uHHHH. tsv, json and\n"
    "-0 output keep every name exact.\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be compressed or examined, or the output\n"
    "could not be written; 2 bad usage; 3 a folder could not be read (each is named,\n"
    "the others were still listed or compressed); 130 interrupted. When several apply:\n"
    "130, then 1, then 3.";

// QCommandLineParser reads "-days" as "-d" with the value "ays"; a long option with one
// dash is refused by its own name instead. Returns the argument that is one.
std::optional<QString> SingleDashLongOption(const QStringList& arguments,
                                            const QList<QCommandLineOption>& options) {
    // shortWithValue holds one character for each short option that takes a value; longWithValue
    // holds such long names without their dashes. An option takes a value when its valueName() is
    // not empty.
    QStringList longNames;
    QString shortWithValue;
    QStringList longWithValue;
    for (const QCommandLineOption& option : options) {
        for (const QString& name : option.names()) {
            if (name.size() > 1) {
                longNames << name;
                if (!option.valueName().isEmpty()) {
                    longWithValue << name;
                }
            } else if (!option.valueName().isEmpty()) {
                shortWithValue += name;
            }
        }
    }
    // Index 0 is the program name. The walk has to skip option values, or the pattern in
    // '--exclude -days' would be reported as an option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // What follows '--' is positional, so a folder may be named -days.
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // '--exclude=a' carries its value itself, while '--exclude a' takes the next argument.
            if (!argument.contains(QLatin1Char('=')) && longWithValue.contains(argument.mid(2))) {
                ++i; // its value
            }
            continue;
        }
        // A lone '-' has no option letters after the dash and is passed over like a positional
        // argument.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2) {
            continue;
        }
        // '-days=30' is compared as 'days'. The name must match in full, so '-d365' passes, and
        // single letters are left to the loop below.
        const QString word = argument.mid(1).section(QLatin1Char('='), 0, 0);
        if (word.size() > 1 && longNames.contains(word)) {
            return argument;
        }
        // A bundle of short options: the first that takes a value takes the rest, or the
        // next argument.
        for (qsizetype k = 1; k < argument.size(); ++k) {
            // In '-xd 365' x is a flag and d, the last character, takes the next argument, which
            // is skipped. In '-d365' the value is the rest of the same argument.
            if (shortWithValue.contains(argument[k])) {
                if (k + 1 == argument.size()) {
                    ++i;
                }
                break;
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool ReadDayCount(const QString& text, long double& days) {
    bool digit = false;
    // Requiring an ASCII digit keeps out words such as 'inf' and 'nan', whatever the conversion
    // makes of them.
    for (const QChar c : text) {
        digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    if (!digit) {
        return false;
    }
    long double value = 0;
    // A copy of the current settings with '.' as separator, so that '1.5' is read even where
    // FormatSettings has a comma. The current settings are tried first and win where both accept
    // the text.
    vcl::TFormatSettings point = vcl::FormatSettings;
    point.DecimalSeparator = QLatin1Char('.');
    if (!vcl::TryStrToFloat(text, value, vcl::FormatSettings) &&
        !vcl::TryStrToFloat(text, value, point)) {
        return false;
    }
    // Digits alone do not prove a usable number: a day count has to be finite as well.
    if (!std::isfinite(value)) {
        return false;
    }
    days = value;
    return true;
}

// Splits digits from unit, then multiplies step by step: '20MB' gives 20, drops the B, takes M as
// power 2 and yields 20 * 1000 * 1000 = 20000000.
bool ReadByteSize(const QString& text, std::uint64_t& bytes) {
    qsizetype digits = 0;
    // Only ASCII digits count, so an empty text or one that starts with a sign or a space leaves
    // `digits` at 0 and is refused.
    while (digits < text.size() && text[digits] >= QLatin1Char('0') &&
           text[digits] <= QLatin1Char('9')) {
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    bool number = false;
    // The conversion fails for a number that does not fit 64 bits, before a unit is applied.
    const qulonglong value = text.left(digits).toULongLong(&number);
    if (!number) {
        return false;
    }
    QString unit = text.mid(digits);
    // The B adds nothing: '5B' and '5' are both 5. It comes off first so that the test for 'i'
    // sees the end of 'GiB'.
    if (unit.endsWith(QLatin1Char('B'))) {
        unit.chop(1);
    }
    std::uint64_t base = 1000;
    // 'Gi' becomes base 1024 with unit 'G'. The size test leaves a bare 'i' in place, and the list
    // of units below refuses it.
    if (unit.endsWith(QLatin1Char('i')) && unit.size() == 2) {
        base = 1024;
        unit.chop(1);
    }
    int power = 0;
    if (unit.isEmpty()) {
        power = 0;
    } else if (unit.size() != 1) {
        return false;
    } else if (unit == QLatin1String("k") || unit == QLatin1String("K")) {
        power = 1;
    } else if (unit == QLatin1String("M")) {
        power = 2;
    } else if (unit == QLatin1String("G")) {
        power = 3;
    } else if (unit == QLatin1String("T")) {
        power = 4;
    } else {
        return false;
    }
    if (base == 1024 && power == 0) {
        return false;
    }
    std::uint64_t result = value;
    for (int p = 0; p < power; ++p) {
        // Dividing the limit detects an overflow before it happens. With '20000000T' the result is
        // 20000000000000000 after three steps, above the limit of 18446744073709551, so the fourth
        // step is refused.
        if (result > std::numeric_limits<std::uint64_t>::max() / base) {
            return false;
        }
        result *= base;
    }
    bytes = result;
    return true;
}

// Checks run in a fixed order and the first that fails returns through usage(), so one problem is
// reported at a time.
TCliRequest ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    // Lets -d365 carry a value and -x0 bundle two flags. SingleDashLongOption follows the same
    // rules, so the two must change together.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    // The default is text and goes through ReadDayCount like a typed value; isSet() tells the two
    // apart.
    const QCommandLineOption days(
        {QStringLiteral("d"), QStringLiteral("days")},
        QStringLiteral("Files not accessed for more than N days (default 120; with --from, "
                       "no day test unless given)."),
        QStringLiteral("N"), QStringLiteral("120"));
    const QCommandLineOption format(
        {QStringLiteral("f"), QStringLiteral("format")},
        QStringLiteral("list: text (aligned columns, names quoted), tsv (the list's texts), "
                       "json (JSON Lines) or count (per folder and in total: files, bytes, and "
                       "how many of them are compressed). Default text."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption null(
        {QStringLiteral("0"), QStringLiteral("null")},
        QStringLiteral("list: print only the paths, each ended by a NUL byte (for xargs -0 "
                       "and compress --from)."));
    const QCommandLineOption threads(
        {QStringLiteral("t"), QStringLiteral("threads")},
        QStringLiteral("Read folders (and compress files) on N threads, 1 to 64. Default: the "
                       "machine's cores, at most 16; 2 on a real rotating disk."),
        QStringLiteral("N"));
    const QCommandLineOption exclude(
        QStringLiteral("exclude"),
        QStringLiteral("Leave out the files and folders whose path below the folder matches "
                       "GLOB (* ? [...] **; without a /, the name at any depth; a trailing / "
                       "for folders only). May be given more than once."),
        QStringLiteral("GLOB"));
    const QCommandLineOption minSize(
        QStringLiteral("min-size"),
        QStringLiteral("Only files of at least SIZE bytes; k, M, G, T for 1000, 1000^2..., "
                       "Ki, Mi, Gi, Ti for 1024, 1024^2..."),
        QStringLiteral("SIZE"));
    const QCommandLineOption oneFileSystem(
        {QStringLiteral("x"), QStringLiteral("one-file-system")},
        QStringLiteral("Enter no folder on another file system (or btrfs subvolume) than the "
                       "folder given."));
    const QCommandLineOption noFollow(
        QStringLiteral("no-follow"),
        QStringLiteral("Enter no link to a folder (the folders given are entered even when "
                       "they are links)."));
    const QCommandLineOption from(
        QStringLiteral("from"),
        QStringLiteral("compress: the files named in FILE (- for standard input), one path "
                       "a line or each ended by a NUL, instead of folders."),
        QStringLiteral("FILE"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("compress: make every check, print the files that would be "
                       "rewritten, those that would be refused and why, and the outcome; change "
                       "nothing."));
    const QCommandLineOption keepGoing(
        QStringLiteral("keep-going"),
        QStringLiteral("compress: go on after a file that could not be compressed."));
    // Both the parser and SingleDashLongOption work from this list, so a new option has to be
    // added here to be known to either.
    const QList<QCommandLineOption> all = {help, version, days,     threads,       format,
                                           null, exclude, minSize,  oneFileSystem, noFollow,
                                           from, dryRun,  keepGoing};
    parser.addOptions(all);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, compress or decompress"));
    parser.addPositionalArgument(QStringLiteral("folders"),
                                 QStringLiteral("The folders to survey, with their subfolders."),
                                 QStringLiteral("FOLDER..."));

    TCliRequest request;
    // Stores the error in the shared request and returns a copy of it, so that a check can end in
    // a single return statement.
    auto usage = [&request](const QString& message) {
        request.Kind = TCliRequest::kUsageError;
        request.Text = message.toLocal8Bit() + "\nTry 'dormavik-cli --help' for more information.";
        return request;
    };
    // Names typed by the user come back quoted, as every name on a terminal.
    auto quoted = [](const QString& latin1) { return QuoteForTerminal(Local(latin1)); };
    // Must come before parse(), or the user would be told about a bad day count instead of the
    // missing dash. The quoted name keeps its own dash, so '-%1' with '-days' suggests '--days'.
    if (const std::optional<QString> single = SingleDashLongOption(arguments, all)) {
        return usage(QStringLiteral("'%1': long options take two dashes: '-%1'.")
                         .arg(quoted(single->section(QLatin1Char('='), 0, 0))));
    }
    // The error text can repeat an argument in its Latin-1 form, so it is decoded and quoted like
    // one.
    if (!parser.parse(arguments)) {
        return usage(QuoteForTerminal(Local(parser.errorText())));
    }
    // Help and version are answered before a command is looked for, so they work alone. Help wins
    // when both are given, but a parse error comes before either.
    if (parser.isSet(help)) {
        request.Kind = TCliRequest::kHelp;
        request.Text = parser.helpText().toLocal8Bit();
        return request;
    }
    if (parser.isSet(version)) {
        request.Kind = TCliRequest::kVersion;
        return request;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        return usage(QStringLiteral("No command given: list, compress or decompress."));
    }
    // The first positional argument is the command; those left in the list are folders.
    const QString command = positional.takeFirst();
    TCliOptions& options = request.Options;
    if (command == QLatin1String("list")) {
        options.Command = TCliCommand::List;
    } else if (command == QLatin1String("compress")) {
        options.Command = TCliCommand::Compress;
    } else if (command == QLatin1String("decompress")) {
        options.Command = TCliCommand::Decompress;

    } else {
        return usage(QStringLiteral("Unknown command '%1': list, compress or decompress.")
                         .arg(quoted(command)));
    }
    // --from takes the place of the folders: a request that runs has either From or at least one
    // folder, never both.
    const bool fromFile = parser.isSet(from);
    if (fromFile) {
        if (options.Command == TCliCommand::List) {
            return usage(QStringLiteral("--from belongs to compress and decompress."));
        }
        if (!positional.isEmpty()) {
            return usage(QStringLiteral("compress --from takes no folders."));
        }
        if (parser.isSet(oneFileSystem) || parser.isSet(noFollow)) {
            return usage(QStringLiteral("--one-file-system and --no-follow walk folders; "
                                        "--from names files."));
        }
        const QByteArray bytes = Bytes(parser.value(from));
        if (bytes.isEmpty()) {
            return usage(QStringLiteral("--from needs a file, or - for standard input."));
        }
        options.From.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else if (positional.isEmpty()) {
        return usage(QStringLiteral("No folder given."));
    }
    for (const QString& folder : positional) {
        const QByteArray bytes = Bytes(folder);
        options.Folders.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // Decoded before it is read, because a decimal separator can lie outside ASCII and the message
    // needs the readable text too.
    const QString daysText = Local(parser.value(days));
    if (!ReadDayCount(daysText, options.Days)) {
        return usage(QStringLiteral("The day count '%1' is not a number of days.")
                         .arg(QuoteForTerminal(daysText)));
    }
    // Days is 120 both by default and after '-d 120'; this flag keeps the difference, which the
    // help text gives a meaning with --from.
    options.DaysGiven = parser.isSet(days);
    if (parser.isSet(threads)) {
        bool number = false;
        // `number` is false for text that is not a number or does not fit. Without the option
        // Threads stays 0, the survey's own choice.
        const uint count = parser.value(threads).toUInt(&number);
        if (!number || count < 1 || count > kMaxThreads) {
            return usage(QStringLiteral("The thread count '%1' is not a number from 1 to %2.")
                             .arg(quoted(parser.value(threads)))
                             .arg(kMaxThreads));
        }
        options.Threads = count;
    }
    // values() returns each --exclude in the order given, where value() would return just the
    // last.
    for (const QString& pattern : parser.values(exclude)) {
        const QByteArray bytes = Bytes(pattern);
        if (bytes.isEmpty()) {
            return usage(QStringLiteral("--exclude needs a pattern."));
        }
        options.Excludes.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // The size is written straight into the options; without --min-size the reader is not called
    // and MinSize stays 0.
    if (parser.isSet(minSize) && !ReadByteSize(parser.value(minSize), options.MinSize)) {
        return usage(QStringLiteral("The size '%1' is not a byte count (such as 4096, 100k, "
                                    "20M, 1Gi).")
                         .arg(quoted(parser.value(minSize))));
    }
    options.OneFileSystem = parser.isSet(oneFileSystem);
    options.NoFollow = parser.isSet(noFollow);
    // An option of the other kind of command is refused instead of ignored, so no part of the
    // command line is silently dropped.
    if (options.Command == TCliCommand::List) {
        if (parser.isSet(dryRun) || parser.isSet(keepGoing)) {
            return usage(
                QStringLiteral("--dry-run and --keep-going belong to compress and decompress."));
        }
        options.Null = parser.isSet(null);
        // isSet() is asked because value(format) is 'text' even when the option is absent; only a
        // typed --format conflicts with -0.
        if (options.Null && parser.isSet(format)) {
            return usage(QStringLiteral("-0 prints paths; it takes no --format."));
        }
        const auto chosen = RowFormatFromName(parser.value(format));
        if (!chosen) {
            return usage(QStringLiteral("Unknown format '%1': text, tsv, json or count.")
                             .arg(quoted(parser.value(format))));
        }
        options.Format = *chosen;
    } else {
        if (parser.isSet(format)) {
            return usage(QStringLiteral("--format belongs to list."));
        }
        if (parser.isSet(null)) {
            return usage(QStringLiteral("-0 belongs to list; compress --from reads both forms."));
        }
        options.DryRun = parser.isSet(dryRun);
        options.KeepGoing = parser.isSet(keepGoing);
    }
    // Reached only when the checks above have passed; until here Kind still has its default,
    // kUsageError.
    request.Kind = TCliRequest::kRun;
    return request;
}
