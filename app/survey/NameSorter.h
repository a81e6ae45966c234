// Puts names into the locale's collation order while they are still coming in.
#pragma once

#include "app/survey/NameCollation.h"
#include "app/survey/WorkPool.h"

#include <QLocale>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

// Names arrive one by one (UTF-8 bytes). Every full batch goes to the survey's pool,
// where one job makes a collation key per name and sorts the batch, so that the keys cost
// the caller nothing while it goes on. Take() waits for the jobs, merges the sorted
// batches, pairs of neighbours at once on the pool, and hands over the order; equal names
// keep the order in which they were added. Without a pool all of it is done on the
// caller's thread.
//
// A key is a bare byte string after its length; the keys of a batch lie end to end in one
// block, and a run being merged holds a name's number and the place of its key. Take()
// frees the keys.
class TNameSorter {
public:
    static constexpr std::size_t kDefaultBatch = 4096;

    // The collation of TNameCollation for `locale`; `batch` is rounded up to a power of 2.
    // The sorter shares `pool` (may be nullptr) with the rest of the survey.
    explicit TNameSorter(const QLocale& locale, std::shared_ptr<TWorkPool> pool = nullptr,
                         std::size_t batch = kDefaultBatch);
    ~TNameSorter();
    TNameSorter(const TNameSorter&) = delete;
    TNameSorter& operator=(const TNameSorter&) = delete;

    // The bytes behind `name` must stay where they are until Take() or Clear() returns.
    // At most 2^32 - 1 names between two Takes.
    void Add(std::string_view name);
    bool Empty() const { return pending_ == 0; }
    // The names added since the last Take(), each as its number in the order of adding
    // (0 the first), in collation order.
    std::vector<std::uint32_t> Take();
    // Forgets every name added since the last Take().
    void Clear();

private:
    using TBatch = std::vector<std::string_view>;
    struct TEntry {
        std::uint32_t Number; // names of batch b are numbered from b << batchShift_
        std::uint32_t Offset; // of its key in the batch's block
    };
    using TRun = std::vector<TEntry>;
    // One batch: its names until they are keyed, then its sorted run and its keys.
    struct TSlot {
        TBatch Names;
        TRun Run;
        std::unique_ptr<std::uint8_t[]> Keys;
    };
    // A thread's collation and the room a batch's keys grow in before they are copied out.
    struct TKeyMaker {
        explicit TKeyMaker(const QLocale& locale) : Collation(locale) {}
        TNameCollation Collation;
        std::vector<std::uint8_t> Key;
        std::vector<std::uint8_t> Bytes;
    };

    // Keys and sorts the slot's batch into its run. A collation serves one thread at a
    // time, so each job borrows a key maker.
    void Absorb(TSlot& slot, std::uint32_t first);
    std::unique_ptr<TKeyMaker> BorrowMaker();
    void ReturnMaker(std::unique_ptr<TKeyMaker> maker);
    const std::uint8_t* KeyOf(TEntry entry) const;
    bool Less(TEntry a, TEntry b) const;
    // Into `out`, which has room for both; on equal keys the earlier run goes first.
    template <typename T, typename Project>
    void Merge(const TRun& earlier, const TRun& later, T* out, Project project) const;
    void WaitJobs();
    void WaitJobsQuietly() noexcept;
    void Reset();

    const std::shared_ptr<TWorkPool> pool_; // first: outlives the jobs' group
    const QLocale locale_;
    const unsigned batchShift_;
    const std::size_t batchSize_;
    TBatch batch_; // filling, on the caller's side
    std::size_t pending_ = 0;
    bool pooled_ = false; // a batch went to the pool since the last Take
    // One per batch; a job fills its own while the caller adds more at the end.
    std::deque<TSlot> slots_;

    std::atomic<bool> discard_{false}; // jobs not begun skip their batch
    std::mutex makerMutex_;
    std::vector<std::unique_ptr<TKeyMaker>> makers_;

    std::unique_ptr<TWorkPool::TGroup> jobs_; // last: its jobs end before what they use goes
};
