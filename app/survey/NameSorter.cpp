/*
 * Sorts names in batches and then merges the batches. Add fills a batch and hands each full one to
 * Absorb, on the pool or at once, which turns the names into length-prefixed keys and a sorted
 * run. Take waits for those jobs, absorbs the unfilled rest, merges the runs round by round and
 * returns only the numbers. A name's number tells its slot, so an entry finds its key without a
 * pointer. Slots belong to the jobs until WaitJobs returns, so nothing may read or clear them
 * before that.
 */
#include "app/survey/NameSorter.h"

#include "app/survey/WorkPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>

namespace {

constexpr std::size_t kMaxNumber = std::numeric_limits<std::uint32_t>::max();

// The smallest shift whose power of 2 holds `batch`, at most 24: 4096 gives 12, 5000 gives 13, 0
// and 1 give 0.
unsigned ShiftFor(std::size_t batch) {
    unsigned shift = 0;
    while ((std::size_t{1} << shift) < batch && shift < 24) {
        ++shift;
    }
    return shift;
}

// A key's length goes before it, 7 bits a byte, the last byte without the top bit.
void AppendLength(std::size_t length, std::vector<std::uint8_t>& out) {
    // 300 is written as AC 02: its low 7 bits (2C) with the top bit set, then 300 >> 7 = 2.
    while (length >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(length));
}

// Returns the place of the key's first byte. AC 02 reads as 2C + (2 << 7) = 300. Only a byte
// without the top bit ends the loop, so `at` must point to a length written by AppendLength.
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

TNameSorter::TNameSorter(const QLocale& locale, std::shared_ptr<TWorkPool> pool, std::size_t batch)
    : pool_(std::move(pool)), locale_(locale), batchShift_(ShiftFor(batch)),
      batchSize_(std::size_t{1} << batchShift_) {
    batch_.reserve(batchSize_);
    if (pool_) {
        jobs_ = std::make_unique<TWorkPool::TGroup>(*pool_);
    }
}

TNameSorter::~TNameSorter() {
    // Set before the wait, so that jobs still queued return at once instead of making keys nobody
    // will read.
    discard_.store(true, std::memory_order_relaxed);
    jobs_.reset(); // waits for the jobs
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
    // A deque keeps references to its elements valid when it grows at the end, so running jobs can
    // hold their slots while more are added.
    TSlot& slot = slots_.emplace_back();
    slot.Names = std::move(batch_);
    batch_ = TBatch();
    batch_.reserve(batchSize_);
    // With batches of 4096 the third slot starts at 2 << 12 = 8192. This holds because every slot
    // before the last is full.
    const auto first = static_cast<std::uint32_t>((slots_.size() - 1) << batchShift_);
    if (jobs_) {
        pooled_ = true;
        jobs_->Spawn([this, &slot, first] { Absorb(slot, first); });
    } else {
        Absorb(slot, first);
    }
}

void TNameSorter::WaitJobs() {
    if (jobs_) {
        jobs_->Wait();
    }
}

std::vector<std::uint32_t> TNameSorter::Take() {
    try {
        WaitJobs();
        // The jobs are done: every slot is the caller's again.
        if (!batch_.empty()) {
            // Only this last batch may be short, and no slot follows it before Reset, so the
            // numbering stays right. It is keyed and sorted on the caller's thread.
            TSlot& slot = slots_.emplace_back();
            slot.Names = std::move(batch_);
            batch_ = TBatch();
            Absorb(slot, static_cast<std::uint32_t>((slots_.size() - 1) << batchShift_));
        }
        std::vector<TRun> runs;
        runs.reserve(slots_.size());
        for (TSlot& slot : slots_) {
            runs.push_back(std::move(slot.Run));
        }
        // Neighbours merge in pairs, all pairs of a round at once; the earlier run of a
        // pair wins ties, so equal names keep their order.
        while (runs.size() > 2) {
            // Five runs become three, the fifth moving over unmerged, and then two, where the loop
            // stops. Runs stay in the order of adding, which the rule for ties depends on.
            std::vector<TRun> merged((runs.size() + 1) / 2);
            const auto mergePair = [&](std::size_t pair) {
                const std::size_t a = 2 * pair;
                if (a + 1 == runs.size()) {
                    merged[pair] = std::move(runs[a]);
                    return;
                }
                TRun& out = merged[pair];
                out.resize(runs[a].size() + runs[a + 1].size());
                Merge(runs[a], runs[a + 1], out.data(), [](TEntry entry) { return entry; });
                // Swapping with an empty run frees the memory now; clear() would keep it until the
                // round ends.
                TRun().swap(runs[a]);
                TRun().swap(runs[a + 1]);
            };
            // Pairs can run in parallel because each touches only its own two runs and its own
            // place in `merged`; the keys are only read.
            if (pool_ && pool_->Threads() > 1 && merged.size() > 1) {
                pool_->Run(merged.size(), mergePair);
            } else {
                for (std::size_t pair = 0; pair < merged.size(); ++pair) {
                    mergePair(pair);
                }
            }
            runs = std::move(merged);
        }
        // The last merge writes the numbers alone, so no second copy of the order is made.
        const auto number = [](TEntry entry) { return entry.Number; };
        std::vector<std::uint32_t> order;
        if (runs.size() == 2) {
            order.resize(runs[0].size() + runs[1].size());
            Merge(runs[0], runs[1], order.data(), number);
        } else if (runs.size() == 1) {
            order.resize(runs[0].size());
            std::transform(runs[0].begin(), runs[0].end(), order.begin(), number);
        }
#ifdef __GLIBC__
        if (pooled_ && pool_->Threads() > 1) {
            // The freed key blocks leave holes in the pool threads' heaps; give the pages
            // back, off the caller's time.
            jobs_->Spawn([] { ::malloc_trim(0); });
        }
#endif
        // The keys must last until the final merge has read them, so the slots go only here.
        Reset();
        return order;
    } catch (...) {
        // Jobs may still be writing to their slots, so they are waited for before Reset destroys
        // them.
        WaitJobsQuietly();
        Reset();
        throw;
    }
}

void TNameSorter::WaitJobsQuietly() noexcept {
    try {
        WaitJobs();
    } catch (...) {
        // One failure is reported; the rest of the work is thrown away with it.
    }
}

// The flag is lowered only after the wait; sooner, queued jobs would do their work after all, and
// left up it would make Absorb skip every later batch.
void TNameSorter::Clear() {
    discard_.store(true, std::memory_order_relaxed);
    WaitJobsQuietly();
    Reset();
    discard_.store(false, std::memory_order_relaxed);
}

void TNameSorter::Reset() {
    pooled_ = false;
    slots_.clear();
    batch_.clear();
    pending_ = 0;
}

// A new maker is built only when none is idle, and outside the lock, so other jobs need not wait
// for its collator to open. Returned makers are kept for later batches, with the capacity their
// buffers have grown.
std::unique_ptr<TNameSorter::TKeyMaker> TNameSorter::BorrowMaker() {
    {
        const std::lock_guard lock(makerMutex_);
        if (!makers_.empty()) {
            std::unique_ptr<TKeyMaker> maker = std::move(makers_.back());
            makers_.pop_back();
            return maker;
        }
    }
    return std::make_unique<TKeyMaker>(locale_);
}

void TNameSorter::ReturnMaker(std::unique_ptr<TKeyMaker> maker) {
    const std::lock_guard lock(makerMutex_);
    makers_.push_back(std::move(maker));
}

void TNameSorter::Absorb(TSlot& slot, std::uint32_t first) {
    if (discard_.load(std::memory_order_relaxed)) {
        return;
    }
    std::unique_ptr<TKeyMaker> maker = BorrowMaker();
    maker->Bytes.clear();
    TRun run;
    run.reserve(slot.Names.size());
    for (const std::string_view name : slot.Names) {
        // Offsets have 32 bits, so the start of each key is checked before it is narrowed. The
        // last key may end beyond that limit.
        if (maker->Bytes.size() > kMaxNumber) {
            throw std::length_error("TNameSorter: keys of a batch too long");
        }
        run.push_back({first + static_cast<std::uint32_t>(run.size()),
                       static_cast<std::uint32_t>(maker->Bytes.size())});
        maker->Key.clear();
        maker->Collation.AppendKey(name, maker->Key);
        AppendLength(maker->Key.size(), maker->Bytes);
        maker->Bytes.insert(maker->Bytes.end(), maker->Key.begin(), maker->Key.end());
    }
    // The keys live on in a block of their exact size, so no growth slack stays behind.
    slot.Keys = std::make_unique_for_overwrite<std::uint8_t[]>(maker->Bytes.size());
    std::memcpy(slot.Keys.get(), maker->Bytes.data(), maker->Bytes.size());
    // The sort below needs only the slot's own keys, so the maker goes back first and another job
    // can use it meanwhile.
    ReturnMaker(std::move(maker));
    TBatch().swap(slot.Names);
    // Equal names in the order they came, here and in the merges, which prefer the
    // earlier run.
    const std::uint8_t* keys = slot.Keys.get();
    const auto less = [keys](TEntry a, TEntry b) {
        std::size_t aSize = 0;
        std::size_t bSize = 0;
        const std::uint8_t* aKey = ReadLength(keys + a.Offset, aSize);
        const std::uint8_t* bKey = ReadLength(keys + b.Offset, bSize);
        const int c = TNameCollation::CompareKeys(aKey, aSize, bKey, bSize);
        // std::sort does not keep the order of equal elements, so the number breaks the tie.
        return c < 0 || (c == 0 && a.Number < b.Number);
    };
    std::sort(run.begin(), run.end(), less);
    slot.Run = std::move(run);
}

// With batches of 4096, number 5000 lies in slot 5000 >> 12 = 1. `Offset` points at the key's
// length, not at its first byte.
const std::uint8_t* TNameSorter::KeyOf(TEntry entry) const {
    return slots_[entry.Number >> batchShift_].Keys.get() + entry.Offset;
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
        // The later run is taken only when strictly less, so on equal keys the earlier run goes
        // first.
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
    // At least one run is used up here, so at most one of the two calls copies anything.
    out = std::transform(earlier.begin() + static_cast<std::ptrdiff_t>(i), earlier.end(), out,
                         project);
    std::transform(later.begin() + static_cast<std::ptrdiff_t>(j), later.end(), out, project);
}
