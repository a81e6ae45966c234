// Puts names into the locale's collation order while they are still coming in.
#pragma once

#include "app/survey/NameCollation.h"

#include <QLocale>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

// Names arrive one by one (UTF-8 bytes). Every full batch goes to a thread of its own,
// which makes one collation key per name, sorts the batch and merges it with the batches
// before, so that the keys cost the caller nothing while it goes on. Take() waits for that
// thread and hands over the order; equal names keep the order in which they were added.
// A sorter that never fills a batch never starts a thread.
//
// A key is a bare byte string after its length; the keys of a batch lie end to end in one
// block, and a run being merged holds a name's number and the place of its key. Take()
// frees the keys.
class TNameSorter {
public:
    static constexpr std::size_t kDefaultBatch = 4096;

    // The collation of TNameCollation for `locale`; `batch` is rounded up to a power of 2.
    explicit TNameSorter(const QLocale& locale, std::size_t batch = kDefaultBatch);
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
    // A thread's collation and the room a batch's keys grow in before they are copied out.
    struct TKeyMaker {
        explicit TKeyMaker(const QLocale& locale) : Collation(locale) {}
        TNameCollation Collation;
        std::vector<std::uint8_t> Key;
        std::vector<std::uint8_t> Bytes;
    };

    void Work();
    // Keys and sorts one batch into a run of its own (the caller has the runs and the
    // keys); when it throws, it leaves both as they were.
    void Absorb(const TBatch& batch, TKeyMaker& maker);
    // Merges runs of like size; when a merge throws, the runs are still whole.
    void Collapse();
    const std::uint8_t* KeyOf(TEntry entry) const;
    bool Less(TEntry a, TEntry b) const;
    // Into `out`, which has room for both; on equal keys the earlier run goes first.
    template <typename T, typename Project>
    void Merge(const TRun& earlier, const TRun& later, T* out, Project project) const;
    TRun Merge(const TRun& earlier, const TRun& later) const;
    void Reset();
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    const QLocale locale_;
    const unsigned batchShift_;
    const std::size_t batchSize_;
    TBatch batch_; // filling, on the caller's side
    std::size_t pending_ = 0;
    TKeyMaker callerKeys_; // for a batch the caller finishes itself

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<TBatch> queue_;
    bool busy_ = false;
    bool stop_ = false;
    bool trim_ = false;
    bool noThread_ = false;
    std::exception_ptr failure_;
    // Owned by the worker while it is busy, by the caller when it is idle; one block of
    // keys per batch.
    std::vector<TRun> runs_;
    std::vector<std::unique_ptr<std::uint8_t[]>> keys_;

    std::thread worker_; // last: stopped before anything it uses goes
};
