#include "app/cli/CliCommands.h"

#include "app/cli/BufferedOutput.h"
#include "app/cli/TerminalProgress.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/FileList.h"
#include "app/survey/MountNotices.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/SurveyContext.h"

#include <QLocale>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

void Complain(std::FILE* err, const std::string& what) {
    std::fprintf(err, "dormavik-cli: %s\n", what.c_str());
}

// Once per mount and run: on a mount that does not record reads, "not accessed" means
// "not written".
void TellOfAccessTimes(const std::string& folder, TMountNotices& notices, std::FILE* err) {
    const std::optional<std::string> mountPoint = notices.NoAccessTimesFirstSeen(folder);
    if (!mountPoint) {
        return;
    }
    Complain(err, "the file system mounted at " + *mountPoint +
                      " is mounted noatime and does not record when files are read: the "
                      "last access shown is the last write (relatime, the default, records "
                      "reads)");
}

// Every folder is checked before any is walked, so a mistyped one costs no work.
bool FoldersReadable(const std::vector<std::string>& folders, os::IFileSystem& fileSystem,
                     std::FILE* err) {
    bool readable = true;
    for (const std::string& folder : folders) {
        errno = 0;
        if (folder.empty() || fileSystem.OpenFolder(folder) == nullptr) {
            const int error = errno;
            Complain(err, "cannot read the folder '" + folder +
                              "': " + (error != 0 ? std::strerror(error) : "not a folder"));
            readable = false;
        }
    }
    return readable;
}

// The window's scan of one folder into `list`.
void Survey(const std::string& folder, const TCliOptions& options, os::IFileSystem& fileSystem,
            os::IClock& clock, TSurveyProgress& progress, const TSurveyContext& context,
            TFileList& list, TMountNotices& toldMounts, std::FILE* err) {
    {
        const TTerminalProgress line(progress, ::fileno(err), &TTerminalProgress::ScanLine);
        TFileList::TUpdate update(list);
        TStaleFileScan scan(
            fileSystem, clock, options.Days,
            [&list](const TFileFacts& facts) { list.Append(facts); }, &progress);
        scan.SetPool(&context.Pool());
        scan.SearchFolder(folder);
    }
    // Sorted now, before the rows are read (on the pool, too).
    list.Sort();
    TellOfAccessTimes(folder, toldMounts, err);
}

// The walk and the age test as the list has them, the rows counted and not kept.
void Count(const std::string& folder, const TCliOptions& options, os::IFileSystem& fileSystem,
           os::IClock& clock, TSurveyProgress& progress, const TSurveyContext& context,
           TMountNotices& toldMounts, TBufferedOutput& output, std::FILE* err) {
    std::uint64_t files = 0;
    std::uint64_t compressed = 0;
    {
        const TTerminalProgress line(progress, ::fileno(err), &TTerminalProgress::ScanLine);
        TStaleFileScan scan(
            fileSystem, clock, options.Days,
            [&](const TFileFacts& facts) {
                ++files;
                compressed += facts.Compressed ? 1 : 0;
            },
            &progress);
        scan.SetPool(&context.Pool());
        scan.SearchFolder(folder);
    }
    TellOfAccessTimes(folder, toldMounts, err);
    output.Raw(std::to_string(files) + " files, " + std::to_string(compressed) + " compressed\n");
}

int List(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
         TSurveyProgress& progress, const TSurveyContext& context, std::FILE* out, std::FILE* err) {
    TBufferedOutput output(out);
    TMountNotices toldMounts;
    for (const std::string& folder : options.Folders) {
        if (options.Format == TRowFormat::Count) {
            Count(folder, options, fileSystem, clock, progress, context, toldMounts, output, err);
            if (!output.Flush()) {
                Complain(err, std::string("writing the count: ") + std::strerror(errno));
                return kExitRefused;
            }
            if (progress.Cancelled()) {
                return kExitInterrupted;
            }
            continue;
        }
        TFileList list(context.SharedPool(), vcl::CollationLocale());
        Survey(folder, options, fileSystem, clock, progress, context, list, toldMounts, err);
        // The rows found until a cancel are printed too.
        WriteRows(list, options.Format, output, context.Pool());
        if (!output.Flush()) {
            Complain(err, std::string("writing the list: ") + std::strerror(errno));
            return kExitRefused;
        }
        if (progress.Cancelled()) {
            return kExitInterrupted;
        }
    }
    return kExitDone;
}

int Compress(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
             TSurveyProgress& progress, const TSurveyContext& context, std::FILE* out,
             std::FILE* err) {
    // Every folder's rows first, as the window lists before it compresses.
    std::vector<std::unique_ptr<TFileList>> lists;
    TMountNotices toldMounts;
    for (const std::string& folder : options.Folders) {
        lists.push_back(std::make_unique<TFileList>(context.SharedPool(), vcl::CollationLocale()));
        Survey(folder, options, fileSystem, clock, progress, context, *lists.back(), toldMounts,
               err);
        if (progress.Cancelled()) {
            Complain(err, "stopped during the search; nothing was compressed");
            return kExitInterrupted;
        }
    }

    TBufferedOutput output(out);
    if (options.DryRun) {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        for (const auto& list : lists) {
            for (int i = 0, n = list->RowCount(); i < n; ++i) {
                const TFileRow& row = list->Row(i);
                if (!RowNeedsCompression(row)) {
                    continue;
                }
                output.Escaped(row.FullPath());
                output.Raw("\n");
                ++files;
                bytes += row.SizeInBytes();
            }
        }
        const QString total =
            QStringLiteral("%1 %2 (%3) would be compressed.")
                .arg(vcl::FormatFloat(QStringLiteral("#,##0"), static_cast<long double>(files)),
                     files == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                     FormatByteSize(bytes));
        output.Raw(total.toLocal8Bit().toStdString());
        output.Raw("\n");
        return output.Flush() ? kExitDone : kExitRefused;
    }

    // The window's pass, on the survey's pool.
    TLocalCompressionTarget target;
    TCompressionOptions passOptions;
    passOptions.Progress = &progress;
    passOptions.KeepGoing = options.KeepGoing;
    if (context.Threads() > 1) {
        passOptions.ParallelFor = OnPool(context.Pool());
    }
    bool refused = false;
    for (const auto& list : lists) {
        progress.Done = 0;
        progress.Total = 0;
        progress.BytesDone = 0;
        TCompressionOutcome outcome;
        {
            const TTerminalProgress line(progress, ::fileno(err), &TTerminalProgress::CompressLine);
            outcome = CompressRows(*list, target, passOptions);
        }
        std::vector<TCompressionFailure> refusals = std::move(outcome.Refusals);
        if (refusals.empty() && outcome.Failure) {
            refusals.push_back(*outcome.Failure);
        }
        // Each as the window's warning on a line of its own, then its reason.
        for (const TCompressionFailure& failure : refusals) {
            TBufferedOutput warning(err);
            warning.Raw(failure.FullPath);
            warning.Raw(TCompressionFailure::kSuffix);
            warning.Raw("\n");
            warning.Raw(failure.ReasonText().toLocal8Bit().toStdString());
            warning.Raw("\n");
        }
        refused = refused || !refusals.empty();
        // The information box's report, also after a refusal: what was done before it.
        output.Raw(outcome.Report.Text().toLocal8Bit().toStdString());
        output.Raw("\n");
        if (!output.Flush()) {
            Complain(err, std::string("writing the report: ") + std::strerror(errno));
            return kExitRefused;
        }
        if (progress.Cancelled()) {
            return kExitInterrupted;
        }
        if (refused && !options.KeepGoing) {
            break;
        }
    }
    return refused ? kExitRefused : kExitDone;
}

} // namespace

int RunCliCommand(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
                  TSurveyProgress& progress, std::FILE* out, std::FILE* err) {
    if (!FoldersReadable(options.Folders, fileSystem, err)) {
        return kExitUnreadable;
    }
    // One pool for the whole run, sized by the thread rule for its folders' disks.
    const TSurveyContext context(fileSystem, options.Folders, options.Threads);
    return options.Command == TCliCommand::List
               ? List(options, fileSystem, clock, progress, context, out, err)
               : Compress(options, fileSystem, clock, progress, context, out, err);
}
