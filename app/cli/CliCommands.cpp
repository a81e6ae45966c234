#include "app/cli/CliCommands.h"

#include "app/cli/BufferedOutput.h"
#include "app/cli/PathGlob.h"
#include "app/cli/TerminalProgress.h"
#include "app/cli/TerminalText.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/CompressionRecord.h"
#include "app/survey/FileList.h"
#include "app/survey/MountNotices.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/SurveyContext.h"
#include "platform/os/LocalCompressionTarget.h"
#include "platform/os/SystemError.h"

#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

void Complain(std::FILE* err, const std::string& what) {
    std::fprintf(err, "dormavik-cli: %s\n", what.c_str());
}

// "dormavik-cli: <path>: <reason>", the path quoted as every name on a terminal.
void TellOf(std::FILE* err, const std::string& path, const char* reason) {
    Complain(err, QuoteForTerminal(path) + ": " + reason);
}

// What one run of a command shares.
struct CommandRun {
    const TCliOptions& Options;
    os::IFileSystem& FileSystem;
    os::IClock& Clock;
    TSurveyProgress& Progress;
    std::FILE* Err;
    // One pool for the whole run, sized by the thread rule for its folders' disks.
    const TSurveyContext& Context;
    std::vector<TPathGlob> Globs;
    TMountNotices ToldMounts;
    bool Unreadable = false; // a folder, given or below one, could not be read
    bool Missing = false;    // a file named by --from could not be examined
    // What earlier passes learned, for the Compressed column and the pass; the machine's
    // file systems as the pass's target.
    TCompressionRecord Record = TCompressionRecord::Load(TCompressionRecord::DefaultFile());
    os::TLocalCompressionTarget Target{};
};

// Once per mount and run: on a mount that does not record reads, "not accessed" means
// "not written".
void TellOfAccessTimes(const std::string& folder, TMountNotices& notices, std::FILE* err) {
    const std::optional<std::string> mountPoint = notices.NoAccessTimesFirstSeen(folder);
    if (!mountPoint) {
        return;
    }
    Complain(err, "the file system mounted at " + QuoteForTerminal(*mountPoint) +
                      " is mounted noatime and does not record when files are read: the "
                      "last access shown is the last write (relatime, the default, records "
                      "reads)");
}

// Each bad folder is named; the others are still walked.
std::vector<std::string> ReadableFolders(const std::vector<std::string>& folders,
                                         os::IFileSystem& fileSystem, CommandRun& run) {
    std::vector<std::string> readable;
    for (const std::string& folder : folders) {
        os::ClearSystemError();
        if (fileSystem.OpenFolder(folder) == nullptr) {
            const int error = os::LastSystemError();
            TellOf(run.Err, folder,
                   error != 0 ? os::SystemErrorText(error).c_str() : "not a folder");
            run.Unreadable = true;
        } else {
            readable.push_back(folder);
        }
    }
    return readable;
}

TWalkLimits Limits(const TCliOptions& options, const std::vector<TPathGlob>& globs,
                   std::vector<std::string>& unreadable) {
    TWalkLimits limits;
    limits.NoFollow = options.NoFollow;
    limits.OneFileSystem = options.OneFileSystem;
    limits.MinSize = options.MinSize;
    if (!globs.empty()) {
        limits.Excluded = [&globs](std::string_view below, bool folder) {
            return std::any_of(globs.begin(), globs.end(),
                               [&](const TPathGlob& glob) { return glob.Matches(below, folder); });
        };
    }
    // Told once the progress line is gone, so the two never share a line.
    limits.Unreadable = [&unreadable](const std::string& path, int error) {
        unreadable.push_back(QuoteForTerminal(path) + ": " +
                             (error != 0 ? os::SystemErrorText(error) : "cannot be read"));
    };
    return limits;
}

// The window's scan of one folder, each listed file to `sink`.
void Survey(const std::string& folder, CommandRun& run, const TStaleFileScan::TSink& sink) {
    std::vector<std::string> unreadable;
    {
        const TTerminalProgress line(run.Progress, ::fileno(run.Err), &TTerminalProgress::ScanLine);
        // The Compressed column as the window shows it.
        TStaleFileScan scan(run.FileSystem, run.Clock, run.Options.Days,
                            ShowingDeclined(sink, run.Record, run.Target), &run.Progress);
        scan.SetPool(&run.Context.Pool());
        scan.SetLimits(Limits(run.Options, run.Globs, unreadable));
        scan.SearchFolder(folder);
    }
    for (const std::string& line : unreadable) {
        Complain(run.Err, line);
    }
    run.Unreadable = run.Unreadable || !unreadable.empty();
    TellOfAccessTimes(folder, run.ToldMounts, run.Err);
}

void SurveyInto(const std::string& folder, CommandRun& run, TFileList& list) {
    TFileList::TUpdate update(list);
    Survey(folder, run, [&list](const TFileFacts& facts) { list.Append(facts); });
    // Sorted now, before the rows are read (on the pool, too).
    list.Sort();
}

// The paths named by --from: NUL-separated when the text holds a NUL, else one a line.
bool ReadNamedPaths(const std::string& from, std::vector<std::string>& paths, std::FILE* err) {
    std::FILE* file = from == "-" ? stdin : std::fopen(from.c_str(), "rb");
    if (file == nullptr) {
        TellOf(err, from, std::strerror(errno));
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (file != stdin) {
        std::fclose(file);
    }
    if (failed) {
        TellOf(err, from, std::strerror(error));
        return false;
    }
    const char separator = text.find('\0') != std::string::npos ? '\0' : '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            paths.emplace_back(text, start, end - start);
        }
        start = end + 1;
    }
    return true;
}

// The rows of the files named by --from, each examined as the walk examines a file: the
// day test when one was given, --min-size and --exclude. A path that names no file is told.
void NamedRows(const std::vector<std::string>& paths, CommandRun& run, TFileList& list) {
    TFileList::TUpdate update(list);
    std::set<os::TFileId> seen;
    bool listed = false;
    const long double days =
        run.Options.DaysGiven ? run.Options.Days : -std::numeric_limits<long double>::infinity();
    TStaleFileScan scan(run.FileSystem, run.Clock, days, [&](const TFileFacts& facts) {
        listed = true;
        // The same file named twice is one row.
        if (seen.insert(facts.Id).second) {
            list.Append(facts);
        }
    });
    TWalkLimits limits;
    limits.MinSize = run.Options.MinSize;
    scan.SetLimits(limits);
    for (const std::string& path : paths) {
        const std::string_view below = std::string_view(path).substr(
            path.find_first_not_of('/') == std::string::npos ? path.size()
                                                             : path.find_first_not_of('/'));
        if (std::any_of(run.Globs.begin(), run.Globs.end(),
                        [&](const TPathGlob& glob) { return glob.Matches(below, false); })) {
            continue;
        }
        listed = false;
        scan.ExamineFile(path);
        if (listed) {
            continue;
        }
        os::TFileInformation info;
        os::ClearSystemError();
        if (!run.FileSystem.FileInformation(path, info)) {
            const int error = os::LastSystemError();
            TellOf(run.Err, path,
                   error != 0 ? os::SystemErrorText(error).c_str() : "not a regular file");
            run.Missing = true;
        }
    }
}

// Totals of the count form.
struct Counted {
    std::uint64_t Files = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Compressed = 0;
    std::uint64_t CompressedBytes = 0;

    void Add(const Counted& other) {
        Files += other.Files;
        Bytes += other.Bytes;
        Compressed += other.Compressed;
        CompressedBytes += other.CompressedBytes;
    }
};

QString Grouped(std::uint64_t n) {
    return vcl::FormatFloat(QStringLiteral("#,##0"), static_cast<long double>(n));
}

// "<label>: 1,234 files, 5.6 MB; 12 compressed, 1.2 MB"
std::string CountLine(const std::string& label, const Counted& counted) {
    const QString text =
        QStringLiteral("%1 %2, %3; %4 compressed, %5")
            .arg(Grouped(counted.Files),
                 counted.Files == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                 FormatByteSize(counted.Bytes), Grouped(counted.Compressed),
                 FormatByteSize(counted.CompressedBytes));
    return label + ": " + text.toLocal8Bit().toStdString() + "\n";
}

int List(CommandRun& run, const std::vector<std::string>& folders, std::FILE* out) {
    TBufferedOutput output(out);
    const TCliOptions& options = run.Options;
    Counted total;
    for (const std::string& folder : folders) {
        if (options.Format == TRowFormat::Count && !options.Null) {
            // The walk and the age test as the list has them, the rows counted, not kept.
            Counted counted;
            Survey(folder, run, [&counted](const TFileFacts& facts) {
                ++counted.Files;
                counted.Bytes += facts.Size;
                if (facts.Compressed) {
                    ++counted.Compressed;
                    counted.CompressedBytes += facts.Size;
                }
            });
            total.Add(counted);
            output.Raw(CountLine(QuoteForTerminal(folder), counted));
        } else {
            TFileList list(run.Context.SharedPool(), vcl::CollationLocale());
            SurveyInto(folder, run, list);
            // The rows found until a cancel are printed too.
            WriteRows(list, options.Null ? TRowFormat::Paths : options.Format, output,
                      run.Context.Pool());
        }
        if (!output.Flush()) {
            Complain(run.Err, std::string("writing the list: ") + std::strerror(errno));
            return kExitRefused;
        }
        if (run.Progress.Cancelled()) {
            return kExitInterrupted;
        }
    }
    if (options.Format == TRowFormat::Count && !options.Null) {
        output.Raw(CountLine("total", total));
        if (!output.Flush()) {
            Complain(run.Err, std::string("writing the count: ") + std::strerror(errno));
            return kExitRefused;
        }
    }
    return kExitDone;
}

// Every folder's rows first, as the window lists before it compresses; or the rows of the
// files --from names, checked and compressed as listed rows are. Empty after a cancel.
std::vector<std::unique_ptr<TFileList>> RowsToCompress(CommandRun& run,
                                                       const std::vector<std::string>& folders) {
    std::vector<std::unique_ptr<TFileList>> lists;
    if (!run.Options.From.empty()) {
        std::vector<std::string> paths;
        if (!ReadNamedPaths(run.Options.From, paths, run.Err)) {
            run.Missing = true;
            return lists;
        }
        lists.push_back(
            std::make_unique<TFileList>(run.Context.SharedPool(), vcl::CollationLocale()));
        NamedRows(paths, run, *lists.back());
        lists.back()->Sort();
        return lists;
    }
    for (const std::string& folder : folders) {
        lists.push_back(
            std::make_unique<TFileList>(run.Context.SharedPool(), vcl::CollationLocale()));
        SurveyInto(folder, run, *lists.back());
        if (run.Progress.Cancelled()) {
            Complain(run.Err, "stopped during the search; nothing was compressed");
            lists.clear();
            break;
        }
    }
    return lists;
}

int Compress(CommandRun& run, const std::vector<std::string>& folders, std::FILE* out) {
    const TCliOptions& options = run.Options;
    TSurveyProgress& progress = run.Progress;
    std::FILE* err = run.Err;
    const std::vector<std::unique_ptr<TFileList>> lists = RowsToCompress(run, folders);
    if (progress.Cancelled()) {
        return kExitInterrupted;
    }

    // The window's pass, on the survey's pool; a dry run makes its checks only.
    TBufferedOutput output(out);
    TCompressionOptions passOptions;
    passOptions.Progress = &progress;
    passOptions.KeepGoing = options.KeepGoing;
    passOptions.DryRun = options.DryRun;
    passOptions.Kind = options.Command == TCliCommand::Decompress ? os::TRewriteKind::rkDecompress
                                                                  : os::TRewriteKind::rkCompress;
    passOptions.Record = &run.Record;
    if (run.Context.Threads() > 1) {
        passOptions.ParallelFor = OnPool(run.Context.Pool());
    }
    bool refused = false;
    for (const auto& list : lists) {
        progress.Done = 0;
        progress.Total = 0;
        progress.BytesDone = 0;
        TCompressionOutcome outcome;
        {
            const TTerminalProgress line(progress, ::fileno(err), &TTerminalProgress::CompressLine);
            outcome = CompressRows(*list, run.Target, passOptions);
        }
        // A dry run lists what it would rewrite, one path a line.
        for (const std::string& path : outcome.Planned) {
            output.Raw(QuoteForTerminal(path));
            output.Raw("\n");
        }
        // Each refusal as the window's warning on a line of its own, then its reason.
        for (const TCompressionFailure& failure : outcome.Refusals) {
            TBufferedOutput warning(err);
            warning.Raw(QuoteForTerminal(failure.FullPath));
            warning.Raw(failure.Suffix());
            warning.Raw("\n");
            warning.Raw(failure.ReasonText().toLocal8Bit().toStdString());
            warning.Raw("\n");
        }
        refused = refused || !outcome.Refusals.empty();
        // The information box's report, also after a refusal: what was done before it.
        // It names the volumes' mount points.
        output.Raw(QuoteForTerminal(outcome.Report.Text().toLocal8Bit().toStdString()));
        output.Raw("\n");
        if (!output.Flush()) {
            Complain(err, std::string("writing the report: ") + std::strerror(errno));
            return kExitRefused;
        }
        if (progress.Cancelled()) {
            return kExitInterrupted;
        }
        if (refused && !options.KeepGoing && !options.DryRun) {
            break;
        }
    }
    return refused ? kExitRefused : kExitDone;
}

} // namespace

int RunCliCommand(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
                  TSurveyProgress& progress, std::FILE* out, std::FILE* err) {
    const TSurveyContext context(fileSystem, options.Folders, options.Threads);
    CommandRun run{options, fileSystem, clock, progress, err, context, {}, {}};
    for (const std::string& pattern : options.Excludes) {
        run.Globs.emplace_back(pattern);
    }
    const std::vector<std::string> folders = ReadableFolders(options.Folders, fileSystem, run);
    const int status = options.Command == TCliCommand::List ? List(run, folders, out)
                                                            : Compress(run, folders, out);
    // The statuses that say more win: an interrupt, a file not done, then a folder not read.
    if (status != kExitDone) {
        return status;
    }
    if (run.Missing) {
        return kExitRefused;
    }
    return run.Unreadable ? kExitUnreadable : kExitDone;
}
