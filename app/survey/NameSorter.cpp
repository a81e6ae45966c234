#include "app/survey/NameSorter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <system_error>

namespace {

constexpr std::size_t kMaxNumber = std::numeric_limits<std::uint32_t>::max();

unsigned ShiftFor(std::size_t batch) {
    unsigned shift = 0;
    while ((std::size_t{1} << shift) < batch && shift < 24) {
        ++shift;
    }
    return shift;
}

// A key's length goes before it, 7 bits a byte, the last byte without the top bit.
void AppendLength(std::size_t length, std::vector<std::uint8_t>& out) {
    while (length >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(length));
}

const std::uint8_t* ReadLength(const std::uint8_t* at, std::size_t& length) {
    length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        length |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return at;
        }
    }
}

void Prefetch([[maybe_unused]] const void* at) {
#if defined(__GNUC__)
    __builtin_prefetch(at);
#endif
}

} // namespace

TNameSorter::TNameSorter(const QLocale& locale, std::size_t batch)
    : locale_(locale), batchShift_(ShiftFor(batch)), batchSize_(std::size_t{1} << batchShift_),
      callerKeys_(locale) {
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

void TNameSorter::Add(std::string_view name) {
    // Names are numbered in 32 bits.
    if (pending_ >= kMaxNumber) {
        throw std::length_error("TNameSorter: too many names");
    }
    batch_.push_back(name);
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
            Absorb(batch_, callerKeys_);
            batch_.clear();
            Collapse();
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
        const std::exception_ptr failure = std::exchange(failure_, nullptr);
        Reset();
        std::rethrow_exception(failure);
    }
    // The worker is idle and nothing is queued: the runs are ours until we queue again.
    if (!batch_.empty()) {
        Absorb(batch_, callerKeys_);
        batch_.clear();
    }
    // A merge that throws leaves the runs as they were, so the next Take starts over.
    while (runs_.size() > 2) {
        TRun merged = Merge(runs_[runs_.size() - 2], runs_.back());
        runs_.pop_back();
        runs_.back() = std::move(merged);
    }
    // The last merge writes the numbers alone, so no second copy of the order is made.
    const auto number = [](TEntry entry) { return entry.Number; };
    std::vector<std::uint32_t> order;
    if (runs_.size() == 2) {
        order.resize(runs_[0].size() + runs_[1].size());
        Merge(runs_[0], runs_[1], order.data(), number);
    } else if (runs_.size() == 1) {
        order.resize(runs_[0].size());
        std::transform(runs_[0].begin(), runs_[0].end(), order.begin(), number);
    }
    Reset();
    if (worker_.joinable()) {
        trim_ = true;
        lock.unlock();
        wake_.notify_one();
    }
    return order;
}

void TNameSorter::Clear() {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    WaitIdle(lock);
    failure_ = nullptr;
    Reset();
}

void TNameSorter::Reset() {
    runs_.clear();
    keys_.clear();
    batch_.clear();
    pending_ = 0;
}

void TNameSorter::Work() {
    // A collator is not to be shared between threads; this one is the worker's own.
    std::optional<TKeyMaker> maker;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty() || trim_; });
        if (stop_) {
            return;
        }
        if (queue_.empty()) {
            trim_ = false;
            lock.unlock();
#ifdef __GLIBC__
            // The freed key blocks leave holes in this thread's heap; give the pages back.
            ::malloc_trim(0);
#endif
            lock.lock();
            continue;
        }
        TBatch batch = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // After a failure the batches no longer line up with their keys; Take reports it.
        const bool failed = failure_ != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!failed) {
            try {
                if (!maker) {
                    maker.emplace(locale_);
                }
                Absorb(batch, *maker);
                Collapse();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        batch = TBatch();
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

void TNameSorter::Absorb(const TBatch& batch, TKeyMaker& maker) {
    const auto first = static_cast<std::uint32_t>(keys_.size() << batchShift_);
    maker.Bytes.clear();
    TRun run;
    run.reserve(batch.size());
    for (const std::string_view name : batch) {
        if (maker.Bytes.size() > kMaxNumber) {
            throw std::length_error("TNameSorter: keys of a batch too long");
        }
        run.push_back({first + static_cast<std::uint32_t>(run.size()),
                       static_cast<std::uint32_t>(maker.Bytes.size())});
        maker.Key.clear();
        maker.Collation.AppendKey(name, maker.Key);
        AppendLength(maker.Key.size(), maker.Bytes);
        maker.Bytes.insert(maker.Bytes.end(), maker.Key.begin(), maker.Key.end());
    }
    // The keys live on in a block of their exact size, so no growth slack stays behind.
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(maker.Bytes.size());
    std::memcpy(block.get(), maker.Bytes.data(), maker.Bytes.size());
    keys_.reserve(keys_.size() + 1);
    runs_.reserve(runs_.size() + 1);

    keys_.push_back(std::move(block));
    // Equal names in the order they came, here and in the merges, which prefer the
    // earlier run.
    std::sort(run.begin(), run.end(), [this](TEntry a, TEntry b) {
        return Less(a, b) || (!Less(b, a) && a.Number < b.Number);
    });
    runs_.push_back(std::move(run));
}

void TNameSorter::Collapse() {
    // Like a binary counter: merging runs of like size keeps the total work n log n.
    while (runs_.size() > 1 && runs_[runs_.size() - 2].size() <= runs_.back().size()) {
        TRun merged = Merge(runs_[runs_.size() - 2], runs_.back());
        runs_.pop_back();
        runs_.back() = std::move(merged);
    }
}

const std::uint8_t* TNameSorter::KeyOf(TEntry entry) const {
    return keys_[entry.Number >> batchShift_].get() + entry.Offset;
}

bool TNameSorter::Less(TEntry a, TEntry b) const {
    std::size_t aSize = 0;
    std::size_t bSize = 0;
    const std::uint8_t* aKey = ReadLength(KeyOf(a), aSize);
    const std::uint8_t* bKey = ReadLength(KeyOf(b), bSize);
    return TNameCollation::CompareKeys(aKey, aSize, bKey, bSize) < 0;
}

template <typename T, typename Project>
void TNameSorter::Merge(const TRun& earlier, const TRun& later, T* out, Project project) const {
    // The keys lie anywhere; asking for those a few steps ahead hides most of the waiting.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < kAhead; ++k) {
        if (k < earlier.size()) {
            Prefetch(KeyOf(earlier[k]));
        }
        if (k < later.size()) {
            Prefetch(KeyOf(later[k]));
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < earlier.size() && j < later.size()) {
        if (Less(later[j], earlier[i])) {
            if (j + kAhead < later.size()) {
                Prefetch(KeyOf(later[j + kAhead]));
            }
            *out++ = project(later[j++]);
        } else {
            if (i + kAhead < earlier.size()) {
                Prefetch(KeyOf(earlier[i + kAhead]));
            }
            *out++ = project(earlier[i++]);
        }
    }
    out = std::transform(earlier.begin() + static_cast<std::ptrdiff_t>(i), earlier.end(), out,
                         project);
    std::transform(later.begin() + static_cast<std::ptrdiff_t>(j), later.end(), out, project);
}

TNameSorter::TRun TNameSorter::Merge(const TRun& earlier, const TRun& later) const {
    TRun merged(earlier.size() + later.size());
    Merge(earlier, later, merged.data(), [](TEntry entry) { return entry; });
    return merged;
}
