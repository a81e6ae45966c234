// The pass that asks the file system to compress the listed files.
#pragma once

#include "app/survey/CompressionReport.h"
#include "app/survey/FileList.h"
#include "app/survey/SurveyProgress.h"
#include "platform/os/Compression.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the pass needs of the file system, one file or one volume at a time. The methods on
// files may be called from several threads at once.
class ICompressionTarget {
public:
    virtual ~ICompressionTarget() = default;
    // `scanned` is the identity the scan saw, or nullptr when it is not known.
    virtual os::TCompressResult Check(const std::string& path, const os::TFileId* scanned) = 0;
    virtual os::TCompressResult Compress(const std::string& path, const os::TFileId* scanned) = 0;
    // Once the rewrites are on disk: whether every data extent of the file is compressed.
    virtual bool HeldCompressed(const std::string& path, const os::TFileId& scanned) = 0;
    virtual bool VolumeSpace(const std::string& path, os::TVolumeSpace& space) = 0;
    // Makes every rewrite on the volume whose mount point is given final.
    virtual bool Sync(const std::string& mountPoint) = 0;
};

// The machine's file systems.
class TLocalCompressionTarget final : public ICompressionTarget {
public:
    os::TCompressResult Check(const std::string& path, const os::TFileId* scanned) override;
    os::TCompressResult Compress(const std::string& path, const os::TFileId* scanned) override;
    bool HeldCompressed(const std::string& path, const os::TFileId& scanned) override;
    bool VolumeSpace(const std::string& path, os::TVolumeSpace& space) override;
    bool Sync(const std::string& mountPoint) override;
};

// The file that stopped a pass, and why.
struct TCompressionFailure {
    std::string FullPath;
    os::TCompressResult Reason;
    // The warning shown to the user: the full path followed by " Could Not Be Compressed.".
    QString Text() const;
    // The reason as one sentence.
    QString ReasonText() const;
    static constexpr const char* kSuffix = " Could Not Be Compressed.";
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
    // ends the pass once the files being rewritten are done.
    TSurveyProgress* Progress = nullptr;
    // Where the rewrites run; empty runs them one after another on the calling thread.
    TParallelFor ParallelFor;
    // A refusal or a failed rewrite does not end the pass: the file is left out and the
    // others go on (the command line's --keep-going).
    bool KeepGoing = false;
};

struct TCompressionOutcome {
    // The first file in list order that was refused or failed; none when the pass ended
    // without one.
    std::optional<TCompressionFailure> Failure;
    // With KeepGoing, every file refused or failed, in list order (Failure is the first).
    std::vector<TCompressionFailure> Refusals;
    TCompressionReport Report;

    // Something was asked of the file system: there is a report to show.
    bool AskedAnything() const { return Report.PlannedFiles > 0 || Failure.has_value(); }
    // The warning's detail line: the reason, then what was done before it.
    QString FailureDetail(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
};

// Whether the pass asks for this row: its Compressed text, as the user saw it, is empty.
bool RowNeedsCompression(const TFileRow& row);

// Goes through the rows in list order and asks for each row whose Compressed text is
// empty. First every such file is checked in list order, and the first that would be
// refused ends the list of files to rewrite: nothing after it is touched. The files before
// it are rewritten (in parallel when options say so); a rewrite that fails stops the
// pass from starting more, and the failure reported is the first in list order. Then each
// file system is synced once, and every rewritten file is looked at again: data the file
// system would not compress is counted apart, not as compressed. No row is changed.
TCompressionOutcome CompressRows(const TFileList& rows, ICompressionTarget& target,
                                 const TCompressionOptions& options = {});
