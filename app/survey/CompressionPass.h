// The pass that asks the file system to compress (or decompress) the listed files, in five
// steps: select the rows, check them in list order, rewrite those before the first refusal,
// verify how their data is held, and report.
#pragma once

#include "app/survey/CompressionReport.h"
#include "app/survey/FileList.h"
#include "app/survey/SurveyProgress.h"
#include "platform/os/CompressionTarget.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCompressionRecord;

// The file that stopped a pass, and why.
struct TCompressionFailure {
    std::string FullPath;
    os::TCompressResult Reason;
    // The volume the file lies on, for the reasons about its space.
    std::string MountPoint = {};
    os::TRewriteKind Kind = os::TRewriteKind::rkCompress;
    // The warning shown to the user: the full path followed by " Could Not Be Compressed."
    // (decompressing: " Could Not Be Decompressed.").
    QString Text() const;
    // The reason as one sentence.
    QString ReasonText() const;
    const char* Suffix() const {
        return Kind == os::TRewriteKind::rkCompress ? kSuffix : kUndoSuffix;
    }
    static constexpr const char* kSuffix = " Could Not Be Compressed.";
    static constexpr const char* kUndoSuffix = " Could Not Be Decompressed.";
};

// Runs body(i) for every i below count, perhaps on several threads, and returns when all
// are done.
using TParallelFor =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

class TWorkPool;
// The rewrites on the survey's pool; `pool` must outlive the pass.
TParallelFor OnPool(TWorkPool& pool);

struct TCompressionOptions {
    // Files finished, their bytes, the file being rewritten; and the request to stop, which
    // is heard between two rows of the checks and between two pieces of a rewrite.
    TSurveyProgress* Progress = nullptr;
    // Where the rewrites run; empty runs them one after another on the calling thread.
    TParallelFor ParallelFor;
    // A refusal or a failed rewrite does not end the pass: the file is left out and the
    // others go on (the command line's --keep-going).
    bool KeepGoing = false;
    os::TRewriteKind Kind = os::TRewriteKind::rkCompress;
    // Only the checks: every refusal is collected, nothing is rewritten.
    bool DryRun = false;
    // What earlier passes learned; the pass reads it, adds to it and saves it. None: the
    // pass remembers nothing.
    TCompressionRecord* Record = nullptr;
};

struct TCompressionOutcome {
    // The first file in list order that was refused or failed; none when the pass ended
    // without one.
    std::optional<TCompressionFailure> Failure;
    // With KeepGoing or DryRun, every file refused or failed, in list order (Failure is the
    // first).
    std::vector<TCompressionFailure> Refusals;
    // With DryRun, the files that would be rewritten, in list order.
    std::vector<std::string> Planned;
    TCompressionReport Report;

    // Something was asked of the file system: there is a report to show.
    bool AskedAnything() const {
        return Report.PlannedFiles > 0 || Report.DeclinedFiles > 0 || Report.LinksLeftAlone > 0 ||
               Failure.has_value();
    }
    // The warning's detail line: the reason, then what was done before it.
    QString FailureDetail(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
};

// Whether a compressing pass asks for this row: its Compressed text, as the user saw it,
// is empty. A decompressing pass asks for the others.
bool RowNeedsCompression(const TFileRow& row);

// The free space a pass leaves on a volume of `sizeBytes` whatever it rewrites.
std::uint64_t SpaceReserve(std::uint64_t sizeBytes);

// Goes through the rows in list order and asks for each row the pass's kind needs (a
// second row of a hard-linked file is the same file, asked once). First every such file is
// checked in list order, and the first that would be refused ends the list of files to
// rewrite: nothing after it is touched; a link is left alone and counted, and so is a file
// whose data btrfs declined before and which has not changed (from `Record`). The files
// before it are rewritten (in parallel when options say so), each piece only while the
// volume keeps its reserve (SpaceReserve) after the rewrites in flight; a rewrite that
// fails stops the pass from starting more, and the failure reported is the first in list
// order. Then each file system is synced once, and every rewritten file is looked at again:
// data held compressed in part counts as compressed with its share; data the file system
// would not compress is counted apart and remembered. No row is changed.
TCompressionOutcome CompressRows(const TFileList& rows, os::ICompressionTarget& target,
                                 const TCompressionOptions& options = {});
