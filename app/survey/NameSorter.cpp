#include "app/survey/NameSorter.h"

#include <QString>
#include <algorithm>
#include <iterator>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <system_error>

TNameSorter::TNameSorter(const QLocale& locale, std::size_t batch)
    : locale_(locale), batchSize_(std::max<std::size_t>(batch, 1)),
      callerCollator_(MakeCollator(locale)) {
    batch_.reserve(batchSize_);
}

TNameSorter::~TNameSorter() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

QCollator TNameSorter::MakeCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

void TNameSorter::Add(std::string_view name, std::uint32_t index) {
    batch_.push_back({name, index});
    ++pending_;
    if (batch_.size() < batchSize_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!worker_.joinable() && !noThread_) {
            try {
                worker_ = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                noThread_ = true; // then the caller does the work itself
            }
        }
        if (noThread_) {
            Absorb(batch_, callerCollator_);
            batch_.clear();
            return;
        }
        queue_.push_back(std::move(batch_));
    }
    wake_.notify_one();
    batch_ = TBatch();
    batch_.reserve(batchSize_);
}

void TNameSorter::WaitIdle(std::unique_lock<std::mutex>& lock) {
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::uint32_t> TNameSorter::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitIdle(lock);
    if (failure_) {
        std::exception_ptr failure = std::exchange(failure_, nullptr);
        runs_.clear();
        keys_.clear();
        batch_.clear();
        pending_ = 0;
        std::rethrow_exception(failure);
    }
    // The worker is idle and nothing is queued: the runs are ours until we queue again.
    if (!batch_.empty()) {
        Absorb(batch_, callerCollator_);
        batch_.clear();
    }
    while (runs_.size() > 1) {
        TRun later = std::move(runs_.back());
        runs_.pop_back();
        runs_.back() = Merge(runs_.back(), later);
    }
    std::vector<std::uint32_t> order;
    if (!runs_.empty()) {
        order.reserve(runs_.front().size());
        for (const TEntry& entry : runs_.front()) {
            order.push_back(entry.Index);
        }
    }
    runs_.clear();
    pending_ = 0;
    if (worker_.joinable()) {
        // Freeing a key per row takes a while; the worker does it while the caller goes on.
        trash_.push_back(std::move(keys_));
        keys_.clear();
        lock.unlock();
        wake_.notify_one();
    } else {
        keys_.clear();
    }
    return order;
}

void TNameSorter::Clear() {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    WaitIdle(lock);
    failure_ = nullptr;
    runs_.clear();
    keys_.clear();
    batch_.clear();
    pending_ = 0;
}

void TNameSorter::Work() {
    // A collator is not to be shared between threads; this one is the worker's own.
    QCollator collator = MakeCollator(locale_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty() || !trash_.empty(); });
        if (stop_) {
            return;
        }
        if (queue_.empty()) {
            std::deque<std::deque<std::vector<QCollatorSortKey>>> trash;
            trash.swap(trash_);
            lock.unlock();
            trash.clear();
#ifdef __GLIBC__
            // A million keys leave as many small holes; hand the pages back to the system.
            ::malloc_trim(0);
#endif
            lock.lock();
            continue;
        }
        TBatch batch = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            Absorb(batch, collator);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) {
            failure_ = failure;
        }
        busy_ = false;
        if (queue_.empty()) {
            idle_.notify_all();
        }
    }
}

void TNameSorter::Absorb(const TBatch& batch, QCollator& collator) {
    std::vector<QCollatorSortKey>& keys = keys_.emplace_back();
    keys.reserve(batch.size());
    TRun run;
    run.reserve(batch.size());
    for (const TName& name : batch) {
        keys.push_back(collator.sortKey(
            QString::fromUtf8(name.Bytes.data(), static_cast<qsizetype>(name.Bytes.size()))));
        run.push_back({&keys.back(), name.Index});
    }
    // Batches come in index order, so a stable sort and merges that prefer the earlier run
    // keep equal names in the order they were added.
    std::stable_sort(run.begin(), run.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Key->compare(*b.Key) < 0; });
    runs_.push_back(std::move(run));
    // Like a binary counter: merging runs of like size keeps the total work n log n.
    while (runs_.size() > 1 && runs_[runs_.size() - 2].size() <= runs_.back().size()) {
        TRun later = std::move(runs_.back());
        runs_.pop_back();
        runs_.back() = Merge(runs_.back(), later);
    }
}

TNameSorter::TRun TNameSorter::Merge(const TRun& earlier, const TRun& later) {
    TRun merged;
    merged.reserve(earlier.size() + later.size());
    std::merge(earlier.begin(), earlier.end(), later.begin(), later.end(),
               std::back_inserter(merged),
               [](const TEntry& a, const TEntry& b) { return a.Key->compare(*b.Key) < 0; });
    return merged;
}
