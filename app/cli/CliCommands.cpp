#include "app/cli/CliCommands.h"

#include "app/cli/BufferedOutput.h"
#include "app/cli/TerminalProgress.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/CompressionRecord.h"
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/LocalCompressionTarget.h"
#include "platform/os/MountFlags.h"

#include <QLocale>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

void Complain(std::FILE* err, const std::string& what) {
    std::fprintf(err, "dormavik-cli: %s\n", what.c_str());
}

// Once per mount and run: on a mount that does not record reads, "not accessed" means
// "not written".
void TellOfAccessTimes(const std::string& folder, std::set<std::string>& told, std::FILE* err) {
    const std::optional<os::TMountFlags> mount = os::MountFlagsOf(folder);
    if (!mount || mount->RecordsAccessTimes || !told.insert(mount->MountPoint).second) {
        return;
    }
    Complain(err, "the file system mounted at " + mount->MountPoint +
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
            os::IClock& clock, TSurveyProgress& progress, TFileList& list,
            std::set<std::string>& toldMounts, std::FILE* err) {
    // The Compressed column as the window shows it.
    const TCompressionRecord record = TCompressionRecord::Load(TCompressionRecord::DefaultFile());
    os::TLocalCompressionTarget target;
    {
        const TTerminalProgress line(progress, ::fileno(err), &TTerminalProgress::ScanLine);
        TFileList::TUpdate update(list);
        TStaleFileScan scan(
            fileSystem, clock, options.Days,
            ShowingDeclined([&list](const TFileFacts& facts) { list.Append(facts); }, record,
                            target),
            &progress);
        scan.SetThreads(options.Threads);
        scan.SearchFolder(folder);
    }
    TellOfAccessTimes(folder, toldMounts, err);
}

// The walk and the age test as the list has them, the rows counted and not kept.
void Count(const std::string& folder, const TCliOptions& options, os::IFileSystem& fileSystem,
           os::IClock& clock, TSurveyProgress& progress, std::set<std::string>& toldMounts,
           TBufferedOutput& output, std::FILE* err) {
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
        scan.SetThreads(options.Threads);
        scan.SearchFolder(folder);
    }
    TellOfAccessTimes(folder, toldMounts, err);
    output.Raw(std::to_string(files) + " files, " + std::to_string(compressed) + " compressed\n");
}

int List(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
         TSurveyProgress& progress, std::FILE* out, std::FILE* err) {
    TBufferedOutput output(out);
    std::set<std::string> toldMounts;
    for (const std::string& folder : options.Folders) {
        if (options.Format == TRowFormat::Count) {
            Count(folder, options, fileSystem, clock, progress, toldMounts, output, err);
            if (!output.Flush()) {
                Complain(err, std::string("writing the count: ") + std::strerror(errno));
                return kExitRefused;
            }
            if (progress.Cancelled()) {
                return kExitInterrupted;
            }
            continue;
        }
        TFileList list(vcl::CollationLocale());
        Survey(folder, options, fileSystem, clock, progress, list, toldMounts, err);
        // The rows found until a cancel are printed too.
        WriteRows(list, options.Format, output);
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
             TSurveyProgress& progress, std::FILE* out, std::FILE* err) {
    // Every folder's rows first, as the window lists before it compresses.
    std::vector<std::unique_ptr<TFileList>> lists;
    std::set<std::string> toldMounts;
    for (const std::string& folder : options.Folders) {
        lists.push_back(std::make_unique<TFileList>(vcl::CollationLocale()));
        Survey(folder, options, fileSystem, clock, progress, *lists.back(), toldMounts, err);
        if (progress.Cancelled()) {
            Complain(err, "stopped during the search; nothing was compressed");
            return kExitInterrupted;
        }
    }

    // The window's pass, on the survey's pool.
    TBufferedOutput output(out);
    os::TLocalCompressionTarget target;
    TCompressionRecord record = TCompressionRecord::Load(TCompressionRecord::DefaultFile());
    TWorkPool pool(options.Threads);
    TCompressionOptions passOptions;
    passOptions.Progress = &progress;
    passOptions.KeepGoing = options.KeepGoing;
    passOptions.DryRun = options.DryRun;
    passOptions.Record = &record;
    if (pool.Threads() > 1) {
        passOptions.ParallelFor = OnPool(pool);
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
        // A dry run lists what it would rewrite, one path a line.
        for (const std::string& path : outcome.Planned) {
            output.Escaped(path);
            output.Raw("\n");
        }
        // Each refusal as the window's warning on a line of its own, then its reason.
        for (const TCompressionFailure& failure : outcome.Refusals) {
            TBufferedOutput warning(err);
            warning.Raw(failure.FullPath);
            warning.Raw(failure.Suffix());
            warning.Raw("\n");
            warning.Raw(failure.ReasonText().toLocal8Bit().toStdString());
            warning.Raw("\n");
        }
        refused = refused || !outcome.Refusals.empty();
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
        if (refused && !options.KeepGoing && !options.DryRun) {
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
    return options.Command == TCliCommand::List
               ? List(options, fileSystem, clock, progress, out, err)
               : Compress(options, fileSystem, clock, progress, out, err);
}
