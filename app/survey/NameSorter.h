// Puts names into the locale's collation order while they are still coming in.
#pragma once

#include <QCollator>
#include <QLocale>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

// Names arrive one by one (UTF-8 bytes, each with the caller's index). Every full batch
// goes to a thread of its own, which makes one collation key per name, sorts the batch and
// merges it with the batches before, so that the keys cost the caller nothing while it
// goes on. Take() waits for that thread and hands over the indices in order; equal names
// keep the order in which they were added. A sorter that never fills a batch never starts
// a thread.
class TNameSorter {
public:
    static constexpr std::size_t kDefaultBatch = 4096;

    // The collation: `locale`, case-sensitive, punctuation counted, no numeric mode.
    explicit TNameSorter(const QLocale& locale, std::size_t batch = kDefaultBatch);
    ~TNameSorter();
    TNameSorter(const TNameSorter&) = delete;
    TNameSorter& operator=(const TNameSorter&) = delete;

    // The bytes behind `name` must stay where they are until Take() or Clear() returns.
    void Add(std::string_view name, std::uint32_t index);
    bool Empty() const { return pending_ == 0; }
    // Indices of every name added since the last Take(), in collation order.
    std::vector<std::uint32_t> Take();
    // Forgets every name added since the last Take().
    void Clear();

    // A collator with the settings above.
    static QCollator MakeCollator(const QLocale& locale);

private:
    struct TName {
        std::string_view Bytes;
        std::uint32_t Index;
    };
    struct TEntry {
        const QCollatorSortKey* Key;
        std::uint32_t Index;
    };
    using TBatch = std::vector<TName>;
    using TRun = std::vector<TEntry>;

    void Work();
    // Keys and sorts one batch and merges runs of like size (the caller has the runs).
    void Absorb(const TBatch& batch, QCollator& collator);
    static TRun Merge(const TRun& earlier, const TRun& later);
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    const QLocale locale_;
    const std::size_t batchSize_;
    TBatch batch_; // filling, on the caller's side
    std::size_t pending_ = 0;
    QCollator callerCollator_; // for a batch the caller finishes itself

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<TBatch> queue_;
    bool busy_ = false;
    bool stop_ = false;
    bool noThread_ = false;
    std::exception_ptr failure_;
    // Owned by the worker while it is busy, by the caller when it is idle.
    std::vector<TRun> runs_;
    std::deque<std::vector<QCollatorSortKey>> keys_;
    // Keys of earlier Takes, for the worker to free.
    std::deque<std::deque<std::vector<QCollatorSortKey>>> trash_;

    std::thread worker_; // last: stopped before anything it uses goes
};
