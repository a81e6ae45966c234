#include "app/cli/CliOptions.h"

#include "platform/rtl/SysUtils.h"

#include <QCommandLineParser>
#include <cmath>

namespace {

QByteArray Bytes(const QString& latin1) {
    return latin1.toLatin1();
}

QString Local(const QString& latin1) {
    return QString::fromLocal8Bit(latin1.toLatin1());
}

const char* const kDescription =
    "Lists files not accessed for a number of days, and asks btrfs to keep them compressed.\n"
    "\n"
    "Commands:\n"
    "  list       print the files, in the order of the window's list\n"
    "  compress   compress the files that list prints and that are not yet compressed\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be compressed, 2 bad usage, 3 a folder cannot\n"
    "be read, 130 interrupted.";

} // namespace

bool ReadDayCount(const QString& text, long double& days) {
    bool digit = false;
    for (const QChar c : text) {
        digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    if (!digit) {
        return false;
    }
    long double value = 0;
    vcl::TFormatSettings point = vcl::FormatSettings;
    point.DecimalSeparator = QLatin1Char('.');
    if (!vcl::TryStrToFloat(text, value, vcl::FormatSettings) &&
        !vcl::TryStrToFloat(text, value, point)) {
        return false;
    }
    if (!std::isfinite(value)) {
        return false;
    }
    days = value;
    return true;
}

TCliRequest ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption days(
        {QStringLiteral("d"), QStringLiteral("days")},
        QStringLiteral("List files not accessed for more than N days (default 120)."),
        QStringLiteral("N"), QStringLiteral("120"));
    const QCommandLineOption format(
        {QStringLiteral("f"), QStringLiteral("format")},
        QStringLiteral("list: text (aligned columns), tsv (the list's texts), json (JSON "
                       "Lines) or count (how many files, and how many compressed). Default "
                       "text."),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption threads(
        {QStringLiteral("t"), QStringLiteral("threads")},
        QStringLiteral("Read folders (and compress files) on N threads, 1 to 64. Default: the "
                       "machine's cores, at most 16; 4 on a real rotating disk."),
        QStringLiteral("N"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("compress: print what would be compressed and its size; change nothing."));
    const QCommandLineOption keepGoing(
        QStringLiteral("keep-going"),
        QStringLiteral("compress: go on after a file that could not be compressed."));
    parser.addOptions({help, version, days, threads, format, dryRun, keepGoing});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list or compress"));
    parser.addPositionalArgument(QStringLiteral("folders"),
                                 QStringLiteral("The folders to survey, with their subfolders."),
                                 QStringLiteral("FOLDER..."));

    TCliRequest request;
    auto usage = [&request](const QString& message) {
        request.Kind = TCliRequest::kUsageError;
        request.Text = message.toLocal8Bit() + "\nTry 'dormavik-cli --help' for more information.";
        return request;
    };
    if (!parser.parse(arguments)) {
        return usage(Local(parser.errorText()));
    }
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
        return usage(QStringLiteral("No command given: list or compress."));
    }
    const QString command = positional.takeFirst();
    TCliOptions& options = request.Options;
    if (command == QLatin1String("list")) {
        options.Command = TCliCommand::List;
    } else if (command == QLatin1String("compress")) {
        options.Command = TCliCommand::Compress;
    } else {
        return usage(QStringLiteral("Unknown command '%1': list or compress.").arg(Local(command)));
    }
    if (positional.isEmpty()) {
        return usage(QStringLiteral("No folder given."));
    }
    for (const QString& folder : positional) {
        const QByteArray bytes = Bytes(folder);
        options.Folders.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    const QString daysText = Local(parser.value(days));
    if (!ReadDayCount(daysText, options.Days)) {
        return usage(QStringLiteral("The day count '%1' is not a number of days.").arg(daysText));
    }
    if (parser.isSet(threads)) {
        bool number = false;
        const uint count = parser.value(threads).toUInt(&number);
        if (!number || count < 1 || count > kMaxThreads) {
            return usage(QStringLiteral("The thread count '%1' is not a number from 1 to %2.")
                             .arg(Local(parser.value(threads)))
                             .arg(kMaxThreads));
        }
        options.Threads = count;
    }
    if (options.Command == TCliCommand::List) {
        if (parser.isSet(dryRun) || parser.isSet(keepGoing)) {
            return usage(QStringLiteral("--dry-run and --keep-going belong to compress."));
        }
        const auto chosen = RowFormatFromName(parser.value(format));
        if (!chosen) {
            return usage(QStringLiteral("Unknown format '%1': text, tsv, json or count.")
                             .arg(Local(parser.value(format))));
        }
        options.Format = *chosen;
    } else {
        if (parser.isSet(format)) {
            return usage(QStringLiteral("--format belongs to list."));
        }
        options.DryRun = parser.isSet(dryRun);
        options.KeepGoing = parser.isSet(keepGoing);
    }
    request.Kind = TCliRequest::kRun;
    return request;
}
