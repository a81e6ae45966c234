#include "app/survey/CompressionPass.h"

#include "app/survey/WorkPool.h"
#include "platform/os/ExtentState.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>
#include <vector>

os::TCompressResult TLocalCompressionTarget::Check(const std::string& path,
                                                   const os::TFileId* scanned) {
    return os::CheckCompressible(path, scanned);
}

os::TCompressResult TLocalCompressionTarget::Compress(const std::string& path,
                                                      const os::TFileId* scanned) {
    return os::CompressFile(path, scanned);
}

bool TLocalCompressionTarget::HeldCompressed(const std::string& path, const os::TFileId& scanned) {
    os::TExtentState state;
    return os::ReadCompressedState(path, scanned, state) && state.AllEncoded();
}

bool TLocalCompressionTarget::VolumeSpace(const std::string& path, os::TVolumeSpace& space) {
    return os::ReadVolumeSpace(path, space);
}

bool TLocalCompressionTarget::Sync(const std::string& mountPoint) {
    return os::SyncFileSystem(mountPoint);
}

TParallelFor OnPool(TWorkPool& pool) {
    return [&pool](std::size_t count, const std::function<void(std::size_t)>& body) {
        pool.Run(count, body);
    };
}

QString TCompressionFailure::Text() const {
    return QString::fromUtf8(FullPath) + QLatin1String(kSuffix);
}

QString TCompressionFailure::ReasonText() const {
    return QString::fromStdString(os::CompressRefusalText(Reason));
}

QString TCompressionOutcome::FailureDetail(const vcl::TFormatSettings& fs) const {
    if (!Failure) {
        return {};
    }
    return Failure->ReasonText() + QLatin1Char(' ') + Report.BeforeRefusalText(fs);
}

namespace {

// One file the pass would rewrite.
struct Candidate {
    const TFileRow* Row;
    std::string Path;
    os::TFileId Id;
    bool KnownId;
    const os::TFileId* Scanned() const { return KnownId ? &Id : nullptr; }
};

// The file systems the candidates lie on, in the order they were first met, with their
// free space before the pass.
class Volumes {
public:
    void Note(ICompressionTarget& target, const Candidate& c) {
        // Rows of one folder, or of one device, lie on one volume; a look per folder or
        // device is enough.
        const std::string key =
            c.KnownId ? "dev:" + std::to_string(c.Id.Device) : "dir:" + c.Row->PathBytes();
        if (!seen_.insert(key).second) {
            return;
        }
        os::TVolumeSpace space;
        if (!target.VolumeSpace(c.Row->PathBytes(), space)) {
            return;
        }
        for (const Slot& slot : slots_) {
            if (slot.Space.MountId == space.MountId) {
                return;
            }
        }
        // Writes still pending are not yet counted in the free space; settle them first, so
        // that the difference is the pass's own.
        target.Sync(space.MountPoint.empty() ? c.Row->PathBytes() : space.MountPoint);
        target.VolumeSpace(c.Row->PathBytes(), space);
        slots_.push_back(Slot{space, c.Row->PathBytes()});
    }

    // Syncs every volume, then reads its free space again.
    std::vector<TVolumeGain> SyncAndMeasure(ICompressionTarget& target) const {
        std::vector<TVolumeGain> gains;
        for (const Slot& slot : slots_) {
            const std::string& where =
                slot.Space.MountPoint.empty() ? slot.Folder : slot.Space.MountPoint;
            target.Sync(where);
            os::TVolumeSpace after;
            if (target.VolumeSpace(slot.Folder, after)) {
                gains.push_back(TVolumeGain{where, slot.Space.FreeBytes, after.FreeBytes});
            }
        }
        return gains;
    }

private:
    struct Slot {
        os::TVolumeSpace Space;
        std::string Folder;
    };
    std::set<std::string> seen_;
    std::vector<Slot> slots_;
};

} // namespace

bool RowNeedsCompression(const TFileRow& row) {
    // The decision reads the row's text, as the user saw it after the scan.
    return row.Compressed().isEmpty();
}

TCompressionOutcome CompressRows(const TFileList& rows, ICompressionTarget& target,
                                 const TCompressionOptions& options) {
    TCompressionOutcome outcome;
    TCompressionReport& report = outcome.Report;
    TSurveyProgress* progress = options.Progress;

    std::vector<Candidate> candidates;
    const int count = rows.RowCount();
    for (int i = 0; i < count; ++i) {
        const TFileRow& row = rows.Row(i);
        if (!RowNeedsCompression(row)) {
            ++report.AlreadyFiles;
            report.AlreadyBytes += row.SizeInBytes();
            continue;
        }
        const os::TFileId id = row.Id();
        candidates.push_back(Candidate{&row, row.FullPath(), id, id != os::TFileId{}});
    }
    if (candidates.empty()) {
        return outcome;
    }

    if (progress != nullptr) {
        progress->Total.store(candidates.size());
    }
    // Every file is checked, in list order, before any is rewritten, so that the first
    // refusal is found before anything after it is touched.
    std::size_t planned = candidates.size();
    // Going on past refusals: each with the place of its file among the candidates.
    std::vector<std::pair<std::size_t, TCompressionFailure>> refused;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (progress != nullptr) {
            progress->SetCurrent(c.Path);
        }
        const os::TCompressResult checked = target.Check(c.Path, c.Scanned());
        if (!checked.Ok()) {
            if (options.KeepGoing) {
                refused.emplace_back(i, TCompressionFailure{c.Path, checked});
                continue;
            }
            outcome.Failure = TCompressionFailure{c.Path, checked};
            planned = i;
            break;
        }
    }
    // Only the files that passed the check are rewritten; placeOf maps them back.
    std::vector<std::size_t> placeOf;
    if (!refused.empty()) {
        std::vector<Candidate> passed;
        for (std::size_t i = 0, r = 0; i < candidates.size(); ++i) {
            if (r < refused.size() && refused[r].first == i) {
                ++r;
                continue;
            }
            passed.push_back(std::move(candidates[i]));
            placeOf.push_back(i);
        }
        candidates.swap(passed);
        planned = candidates.size();
    }
    report.PlannedFiles = planned;

    Volumes volumes;
    for (std::size_t i = 0; i < planned; ++i) {
        volumes.Note(target, candidates[i]);
    }

    // The rewrites. A failure or a cancel keeps further files from starting; files already
    // started finish.
    enum class RewriteState : unsigned char { sNotStarted, sRewritten, sFailed };
    std::vector<RewriteState> states(planned, RewriteState::sNotStarted);
    std::vector<os::TCompressResult> results(planned);
    std::atomic<bool> stop{false};
    if (progress != nullptr) {
        // What a refusal leaves to do.
        progress->Total.store(planned);
    }
    const auto rewrite = [&](std::size_t i) {
        if (stop.load(std::memory_order_relaxed) ||
            (progress != nullptr && progress->Cancelled())) {
            return;
        }
        const Candidate& c = candidates[i];
        if (progress != nullptr) {
            progress->SetCurrent(c.Path);
        }
        results[i] = target.Compress(c.Path, c.Scanned());
        if (results[i].Ok()) {
            states[i] = RewriteState::sRewritten;
        } else {
            states[i] = RewriteState::sFailed;
            if (!options.KeepGoing) {
                stop.store(true, std::memory_order_relaxed);
            }
        }
        if (progress != nullptr) {
            progress->BytesDone.fetch_add(c.Row->SizeInBytes());
            progress->Done.fetch_add(1);
        }
    };
    if (options.ParallelFor) {
        options.ParallelFor(planned, rewrite);
    } else {
        for (std::size_t i = 0; i < planned; ++i) {
            rewrite(i);
        }
    }

    for (std::size_t i = 0; i < planned; ++i) {
        if (states[i] != RewriteState::sFailed) {
            continue;
        }
        if (options.KeepGoing) {
            refused.emplace_back(placeOf.empty() ? i : placeOf[i],
                                 TCompressionFailure{candidates[i].Path, results[i]});
            continue;
        }
        // The first failed rewrite in list order comes before any refusal found later.
        outcome.Failure = TCompressionFailure{candidates[i].Path, results[i]};
        break;
    }
    report.Cancelled =
        (options.KeepGoing || !outcome.Failure) && progress != nullptr && progress->Cancelled() &&
        std::find(states.begin(), states.end(), RewriteState::sNotStarted) != states.end();
    if (!refused.empty()) {
        std::stable_sort(refused.begin(), refused.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [place, failure] : refused) {
            outcome.Refusals.push_back(std::move(failure));
        }
        outcome.Failure = outcome.Refusals.front();
    }

    // One sync per file system makes the rewrites final; only then do the extents and the
    // free space say what the rewrite did.
    report.Volumes = volumes.SyncAndMeasure(target);
    for (std::size_t i = 0; i < planned; ++i) {
        if (states[i] != RewriteState::sRewritten) {
            continue;
        }
        const Candidate& c = candidates[i];
        const std::uint64_t bytes = c.Row->SizeInBytes();
        if (c.KnownId && target.HeldCompressed(c.Path, c.Id)) {
            ++report.CompressedFiles;
            report.CompressedBytes += bytes;
        } else {
            ++report.UnchangedFiles;
            report.UnchangedBytes += bytes;
        }
    }
    return outcome;
}
