#include "app/survey/CompressionPass.h"

#include "app/survey/CompressionRecord.h"
#include "app/survey/WorkPool.h"
#include "platform/os/Compression.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

TParallelFor OnPool(TWorkPool& pool) {
    return [&pool](std::size_t count, const std::function<void(std::size_t)>& body) {
        pool.Run(count, body);
    };
}

QString TCompressionFailure::Text() const {
    return QString::fromUtf8(FullPath) + QLatin1String(Suffix());
}

QString TCompressionFailure::ReasonText() const {
    return QString::fromStdString(os::CompressRefusalText(Reason, MountPoint));
}

QString TCompressionOutcome::FailureDetail(const vcl::TFormatSettings& fs) const {
    if (!Failure) {
        return {};
    }
    return Failure->ReasonText() + QLatin1Char(' ') + Report.BeforeRefusalText(fs);
}

bool RowNeedsCompression(const TFileRow& row) {
    // The decision reads the row's text, as the user saw it after the scan.
    return row.Compressed().isEmpty();
}

std::uint64_t SpaceReserve(std::uint64_t sizeBytes) {
    // 2 % of the volume, so that the other programs writing meanwhile and btrfs's own
    // metadata keep room on a disk of any size; never less than 32 MiB (a small volume
    // fills in seconds), never more than 4 GiB (on a large one 2 % is far more than needed).
    constexpr std::uint64_t kLeast = 32ull << 20;
    constexpr std::uint64_t kMost = 4ull << 30;
    return std::clamp(sizeBytes / 50, kLeast, kMost);
}

namespace {

using os::TCompressRefusal;
using os::TCompressResult;

// What a rewrite needs of the free space at once: one piece (the least), or the file.
constexpr std::uint64_t kLeastPiece = 8ull << 20;

constexpr std::size_t kNoVolume = static_cast<std::size_t>(-1);

enum class RowState : unsigned char {
    sNotVisited, // after the first refusal, or the pass was stopped before it
    sRefused,    // by the checks
    sLink,       // a link to a file: left alone
    sDeclined,   // btrfs declined its unchanged data before: left alone
    sDuplicate,  // another name of a file met before (a hard link): asked once
    sToRewrite,  // passed the checks; not rewritten (yet)
    sRewritten,
    sStopped, // its rewrite was cut short by a cancel
    sFailed,  // its rewrite failed
};

// After a stop the files are looked at only briefly, so that the stop is prompt: from the
// first time a look hears of the stop, for a fifth of a second. Shared by the looks.
class StopDeadline {
public:
    bool Passed(bool cancelled) {
        if (!cancelled) {
            return false;
        }
        std::call_once(once_, [this] { at_ = Clock::now() + std::chrono::milliseconds(200); });
        return Clock::now() >= at_;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::once_flag once_;
    Clock::time_point at_;
};

// One row the pass asks for.
struct Candidate {
    const TFileRow* Row = nullptr;
    std::string Path;
    os::TFileId Id;
    bool KnownId = false;
    os::TFileStamp Stamp;
    std::size_t Volume = kNoVolume;
    RowState State = RowState::sNotVisited;
    TCompressResult Result;
    bool Looked = false;   // by the verify step
    bool Verified = false; // it was still the file rewritten, and its map could be read
    os::THeldData Held;
    os::TFileStamp After; // its stamp when it was looked at

    const os::TFileId* Scanned() const { return KnownId ? &Id : nullptr; }
    std::uint64_t Bytes() const { return Row->SizeInBytes(); }
    bool Rewrote() const { return State == RowState::sRewritten || State == RowState::sStopped; }
};

// One file system: its free space before the pass, and what the rewrites in flight and
// those not yet made final may still take of it.
class Volume {
public:
    Volume(const os::TVolumeSpace& before, std::string where)
        : before_(before), where_(std::move(where)), reserve_(SpaceReserve(before.SizeBytes)) {}

    const os::TVolumeSpace& Before() const { return before_; }
    const std::string& Where() const { return where_; }
    std::uint64_t Reserve() const { return reserve_; }

    // Lets a piece of `bytes` be written when the reserve stays free after it and after
    // every piece admitted and not yet made final; when it would not, one sync makes the
    // pieces written so far final (freeing what they replaced) and the space is read again.
    TCompressResult Admit(os::ICompressionTarget& target, std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        for (bool synced = false;; synced = true) {
            std::uint64_t free = 0;
            if (!target.FreeBytes(where_, free)) {
                return {TCompressRefusal::crSystem, EIO};
            }
            if (free >= reserve_ && free - reserve_ >= inFlight_ + written_ + bytes) {
                inFlight_ += bytes;
                return {};
            }
            if (synced || written_ == 0) {
                return {TCompressRefusal::crNoRoom, ENOSPC};
            }
            const std::uint64_t final = written_;
            target.Sync(where_);
            written_ -= final;
        }
    }
    // The piece of `bytes` admitted before is written (not yet final).
    void Finish(std::uint64_t bytes) {
        if (bytes == 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        inFlight_ -= bytes;
        written_ += bytes;
    }

private:
    os::TVolumeSpace before_;
    std::string where_;
    std::uint64_t reserve_;
    std::mutex mutex_;
    std::uint64_t inFlight_ = 0;
    std::uint64_t written_ = 0;
};

// The file systems the candidates lie on, in the order they were first met.
class Volumes {
public:
    // The volume of a checked candidate, read (after a sync, so that the free space is
    // settled and the difference is the pass's own) when it is first met. False when its
    // space cannot be read.
    bool Place(os::ICompressionTarget& target, Candidate& c) {
        const auto known = byDevice_.find(c.Stamp.Id.Device);
        if (known != byDevice_.end()) {
            c.Volume = known->second;
            return true;
        }
        const std::string folder = c.Row->PathBytes();
        os::TVolumeSpace space;
        if (!target.VolumeSpace(folder, space)) {
            return false;
        }
        std::size_t slot = 0;
        while (slot < volumes_.size() && volumes_[slot]->Before().MountId != space.MountId) {
            ++slot;
        }
        if (slot == volumes_.size()) {
            const std::string where = space.MountPoint.empty() ? folder : space.MountPoint;
            target.Sync(where);
            target.VolumeSpace(folder, space);
            volumes_.push_back(std::make_unique<Volume>(space, where));
        }
        byDevice_[c.Stamp.Id.Device] = slot;
        c.Volume = slot;
        return true;
    }
    Volume& operator[](std::size_t slot) { return *volumes_[slot]; }
    bool Empty() const { return volumes_.empty(); }

    // Syncs every volume, then reads its free space again.
    std::vector<TVolumeGain> SyncAndMeasure(os::ICompressionTarget& target) const {
        std::vector<TVolumeGain> gains;
        for (const auto& volume : volumes_) {
            target.Sync(volume->Where());
            os::TVolumeSpace after;
            if (target.VolumeSpace(volume->Where(), after)) {
                const std::string& point = volume->Before().MountPoint;
                gains.push_back(TVolumeGain{point.empty() ? volume->Where() : point,
                                            volume->Before().FreeBytes, after.FreeBytes});
            }
        }
        return gains;
    }

private:
    std::map<std::uint64_t, std::size_t> byDevice_;
    std::vector<std::unique_ptr<Volume>> volumes_;
};

// A rewrite whose requests are made; its end is known once its tail (if any) is finished.
struct StartedRewrite {
    Candidate* File = nullptr;
    TCompressResult Result;
    std::unique_ptr<os::IRewriteTail> Tail;
    std::uint64_t Admitted = 0; // the gate's last piece, counted in flight until the end
    bool Began = false;         // a piece went through the gate
};

// The tails of started rewrites. Each rewrite, once its own requests are made, finishes the
// oldest tail waiting, so one file's writes are waited for while the next is compressed.
class RewriteTails {
public:
    // Keeps `started`; gives back the oldest one to finish when another already waited.
    std::optional<StartedRewrite> Hand(StartedRewrite started) {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(started));
        if (waiting_.size() < 2) {
            return std::nullopt;
        }
        StartedRewrite oldest = std::move(waiting_.front());
        waiting_.pop_front();
        return oldest;
    }
    // What is left once no rewrite runs any more.
    std::deque<StartedRewrite> Drain() {
        const std::lock_guard lock(mutex_);
        return std::exchange(waiting_, {});
    }

private:
    std::mutex mutex_;
    std::deque<StartedRewrite> waiting_;
};

// The pass over one list, a step per method.
class Pass {
public:
    Pass(os::ICompressionTarget& target, const TCompressionOptions& options)
        : target_(target), options_(options), progress_(options.Progress) {
        report_.Kind = options.Kind;
        report_.DryRun = options.DryRun;
    }

    bool Cancelled() const { return progress_ != nullptr && progress_->Cancelled(); }

    // The rows the pass asks for, in list order; a hard-linked file once.
    void Select(const TFileList& rows) {
        const bool compress = options_.Kind == os::TRewriteKind::rkCompress;
        for (int i = 0, count = rows.RowCount(); i < count; ++i) {
            const TFileRow& row = rows.Row(i);
            if (RowNeedsCompression(row) != compress) {
                ++report_.AlreadyFiles;
                report_.AlreadyBytes += row.SizeInBytes();
                continue;
            }
            const os::TFileId id = row.Id();
            const bool known = id != os::TFileId{};
            Candidate c;
            c.Row = &row;
            c.Path = row.FullPath();
            c.Id = id;
            c.KnownId = known;
            candidates_.push_back(std::move(c));
        }
    }

    // Every candidate in list order, before anything is rewritten: the first refusal ends
    // the candidates (unless the pass goes on past refusals).
    void Check() {
        // Total stays 0 while the checks run: the count to rewrite is known only after them.
        const bool collect = options_.KeepGoing || options_.DryRun;
        for (Candidate& c : candidates_) {
            if (Cancelled()) {
                report_.Cancelled = true;
                return;
            }
            if (progress_ != nullptr) {
                progress_->SetCurrent(c.Path);
            }
            c.Result = CheckOne(c);
            if (c.State == RowState::sDuplicate) {
                continue;
            }
            if (c.Result.Refusal == TCompressRefusal::crLink) {
                c.State = RowState::sLink;
                ++report_.LinksLeftAlone;
            } else if (c.State == RowState::sDeclined) {
                ++report_.DeclinedFiles;
                report_.DeclinedBytes += c.Bytes();
            } else if (c.Result.Ok()) {
                c.State = RowState::sToRewrite;
                ++report_.PlannedFiles;
                report_.PlannedBytes += c.Bytes();
            } else {
                c.State = RowState::sRefused;
                if (!collect) {
                    return;
                }
                ++report_.RefusedFiles;
            }
        }
    }

    // The candidates that passed the checks, on the pool; a failure or a cancel keeps
    // further files from starting, the files already started finish (or stop at a piece).
    void Rewrite() {
        if (options_.DryRun || report_.Cancelled) {
            return;
        }
        std::vector<Candidate*> planned;
        for (Candidate& c : candidates_) {
            if (c.State == RowState::sToRewrite) {
                planned.push_back(&c);
            }
        }
        if (progress_ != nullptr) {
            progress_->Total.store(planned.size());
        }
        std::atomic<bool> stop{false};
        // How a started rewrite ended: its tail finished, its pieces made written.
        const auto end = [&](StartedRewrite started) {
            Candidate& c = *started.File;
            c.Result = started.Tail ? started.Tail->Finish() : started.Result;
            started.Tail.reset();
            volumes_[c.Volume].Finish(started.Admitted);
            if (c.Result.Ok()) {
                c.State = RowState::sRewritten;
            } else if (c.Result.Refusal == TCompressRefusal::crCancelled) {
                if (!started.Began) {
                    return; // stopped before its first piece: not started
                }
                c.State = RowState::sStopped;
            } else {
                c.State = RowState::sFailed;
                if (!options_.KeepGoing) {
                    stop.store(true, std::memory_order_relaxed);
                }
            }
            if (progress_ != nullptr) {
                progress_->BytesDone.fetch_add(c.Bytes());
                progress_->Done.fetch_add(1);
            }
        };
        RewriteTails tails;
        const auto rewrite = [&](std::size_t i) {
            if (stop.load(std::memory_order_relaxed) || Cancelled()) {
                return;
            }
            Candidate& c = *planned[i];
            if (progress_ != nullptr) {
                progress_->SetCurrent(c.Path);
            }
            Volume& volume = volumes_[c.Volume];
            std::uint64_t admitted = 0;
            bool began = false;
            const os::TRewriteGate gate = [&](std::uint64_t bytes) -> TCompressResult {
                volume.Finish(std::exchange(admitted, 0));
                if (Cancelled()) {
                    return {TCompressRefusal::crCancelled, 0};
                }
                const TCompressResult admit = volume.Admit(target_, bytes);
                if (admit.Ok()) {
                    admitted = bytes;
                    began = true;
                }
                return admit;
            };
            StartedRewrite started;
            started.File = &c;
            started.Result =
                target_.StartRewrite(c.Path, c.Scanned(), options_.Kind, gate, started.Tail);
            started.Admitted = admitted;
            started.Began = began;
            if (!started.Tail) {
                end(std::move(started));
            } else if (std::optional<StartedRewrite> older = tails.Hand(std::move(started))) {
                end(std::move(*older));
            }
        };
        if (options_.ParallelFor) {
            options_.ParallelFor(planned.size(), rewrite);
        } else {
            for (std::size_t i = 0; i < planned.size(); ++i) {
                rewrite(i);
            }
        }
        for (StartedRewrite& started : tails.Drain()) {
            end(std::move(started));
        }
        const bool notStarted = std::any_of(planned.begin(), planned.end(), [](const Candidate* c) {
            return c->State == RowState::sToRewrite || c->State == RowState::sStopped;
        });
        report_.Cancelled = Cancelled() && notStarted;
    }

    // One sync per file system makes the rewrites final; only then do the extents and the
    // free space say what the rewrites did.
    void Verify() {
        // Nothing rewritten, nothing to make final (a stop during the checks ends at once).
        if (options_.DryRun || std::none_of(candidates_.begin(), candidates_.end(),
                                            [](const Candidate& c) { return c.Rewrote(); })) {
            return;
        }
        report_.Volumes = volumes_.SyncAndMeasure(target_);
        std::vector<Candidate*> rewritten;
        for (Candidate& c : candidates_) {
            if (c.Rewrote()) {
                rewritten.push_back(&c);
            }
        }
        // Each file is looked at on its own (on the pool, where the pass has one: a long
        // list's look costs as much as its checks); the counts are made in list order after.
        StopDeadline deadline;
        const auto look = [&](std::size_t i) {
            Candidate& c = *rewritten[i];
            if (deadline.Passed(Cancelled())) {
                return;
            }
            c.Verified = c.KnownId && target_.Held(c.Path, c.Id, c.Held, c.After);
            c.Looked = true;
        };
        if (options_.ParallelFor) {
            options_.ParallelFor(rewritten.size(), look);
        } else {
            for (std::size_t i = 0; i < rewritten.size(); ++i) {
                look(i);
            }
        }
        const bool compress = options_.Kind == os::TRewriteKind::rkCompress;
        for (const Candidate* c : rewritten) {
            if (!c->Looked) {
                // Counted as rewritten, unseen.
                ++report_.UnverifiedFiles;
                report_.UnverifiedBytes += c->Bytes();
                continue;
            }
            const bool done =
                c->Verified && (compress ? c->Held.EncodedBytes > 0 || c->Held.DataBytes == 0
                                         : c->Held.EncodedBytes == 0);
            if (done) {
                ++report_.CompressedFiles;
                report_.CompressedBytes += c->Bytes();
                report_.HeldBytes += c->Held.EncodedBytes;
                report_.DataBytes += c->Held.DataBytes;
            } else {
                ++report_.UnchangedFiles;
                report_.UnchangedBytes += c->Bytes();
            }
            Remember(*c);
        }
    }

    TCompressionOutcome Report() {
        TCompressionOutcome outcome;
        if (options_.DryRun) {
            for (const Candidate& c : candidates_) {
                if (c.State == RowState::sToRewrite) {
                    outcome.Planned.push_back(c.Path);
                }
            }
        }
        std::size_t failedAt = candidates_.size();
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const Candidate& c = candidates_[i];
            if (c.State == RowState::sRefused || c.State == RowState::sFailed) {
                outcome.Refusals.push_back(Failure(c));
                failedAt = std::min(failedAt, i);
            }
        }
        if (!outcome.Refusals.empty()) {
            outcome.Failure = outcome.Refusals.front();
            if (!options_.KeepGoing && !options_.DryRun) {
                outcome.Refusals.resize(1);
            }
            // Not a stop by the user: the failure ended the pass.
            report_.Cancelled = report_.Cancelled && options_.KeepGoing;
        }
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const Candidate& c = candidates_[i];
            if (!c.Rewrote()) {
                continue;
            }
            if (i < failedAt) {
                ++report_.BeforeFailureFiles;
                report_.BeforeFailureBytes += c.Bytes();
            } else {
                ++report_.AfterFailureFiles;
                report_.AfterFailureBytes += c.Bytes();
            }
        }
        if (options_.Record != nullptr && !options_.DryRun) {
            // A record that cannot be written costs a repeated rewrite, never the pass.
            options_.Record->Save();
        }
        outcome.Report = std::move(report_);
        return outcome;
    }

    bool Empty() const { return candidates_.empty(); }

private:
    TCompressResult CheckOne(Candidate& c) {
        const TCompressResult checked = target_.Check(c.Path, c.Scanned(), options_.Kind, c.Stamp);
        if (!checked.Ok()) {
            return checked;
        }
        // Only now is the identity the file's own (a listed link carries its target's).
        if (!seen_.insert(c.Stamp.Id).second) {
            c.State = RowState::sDuplicate;
            return checked;
        }
        if (options_.Kind == os::TRewriteKind::rkCompress && options_.Record != nullptr &&
            options_.Record->Declined(c.Stamp)) {
            c.State = RowState::sDeclined;
            return checked;
        }
        if (!volumes_.Place(target_, c)) {
            return {TCompressRefusal::crSystem, EIO};
        }
        // A volume that cannot take even the first piece above its reserve refuses now,
        // before any file is rewritten.
        const Volume& volume = volumes_[c.Volume];
        const std::uint64_t least = std::min(c.Stamp.Size, kLeastPiece);
        if (volume.Before().FreeBytes < volume.Reserve() + least) {
            return {TCompressRefusal::crNoRoom, ENOSPC};
        }
        return checked;
    }

    void Remember(const Candidate& c) {
        TCompressionRecord* record = options_.Record;
        if (record == nullptr || !c.Verified) {
            return;
        }
        if (options_.Kind == os::TRewriteKind::rkCompress && c.State == RowState::sRewritten &&
            !c.Held.AllEncoded() && c.Held.DataBytes > 0) {
            // Declined in whole or in part: not worth rewriting again while unchanged.
            record->NoteDeclined(c.After);
        } else {
            record->Forget(c.Id);
        }
    }

    TCompressionFailure Failure(const Candidate& c) {
        std::string mountPoint;
        if (c.Volume != kNoVolume && (c.Result.Refusal == TCompressRefusal::crNoRoom ||
                                      c.Result.Refusal == TCompressRefusal::crVolumeFull)) {
            const os::TVolumeSpace& before = volumes_[c.Volume].Before();
            mountPoint = before.MountPoint.empty() ? volumes_[c.Volume].Where() : before.MountPoint;
        }
        return TCompressionFailure{c.Path, c.Result, mountPoint, options_.Kind};
    }

    os::ICompressionTarget& target_;
    const TCompressionOptions& options_;
    TSurveyProgress* progress_;
    std::vector<Candidate> candidates_;
    Volumes volumes_;
    std::set<os::TFileId> seen_;
    TCompressionReport report_;
};

} // namespace

TCompressionOutcome CompressRows(const TFileList& rows, os::ICompressionTarget& target,
                                 const TCompressionOptions& options) {
    Pass pass(target, options);
    pass.Select(rows);
    if (!pass.Empty()) {
        pass.Check();
        pass.Rewrite();
        pass.Verify();
    }
    return pass.Report();
}
