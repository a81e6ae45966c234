#include "app/survey/WorkPool.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define DORMAVIK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DORMAVIK_TSAN 1
#endif
#endif

#ifdef DORMAVIK_TSAN
// Qt's queue is not built for ThreadSanitizer, so it cannot see that handing a job over
// orders what comes before with what the job does; these say so.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define DORMAVIK_HANDOVER(address) __tsan_release(address)
#define DORMAVIK_TAKEOVER(address) __tsan_acquire(address)
#else
#define DORMAVIK_HANDOVER(address) static_cast<void>(address)
#define DORMAVIK_TAKEOVER(address) static_cast<void>(address)
#endif

namespace {

constexpr unsigned kMaxThreads = 16;

} // namespace

class TWorkPool::TJob final : public QRunnable {
public:
    explicit TJob(std::function<void()> work) : work_(std::move(work)) {}

    void run() override {
        DORMAVIK_TAKEOVER(this);
        // Once the work has said it is done, the job may be gone: this frame owns it now.
        const std::function<void()> work = std::move(work_);
        work();
    }

private:
    std::function<void()> work_;
};

unsigned TWorkPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

TWorkPool::TWorkPool(unsigned threads)
    : threads_(threads == 0 ? DefaultThreads() : threads), pool_(std::make_unique<QThreadPool>()) {
    pool_->setMaxThreadCount(static_cast<int>(threads_));
}

TWorkPool::~TWorkPool() {
    pool_->waitForDone();
}

void TWorkPool::Fail(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = std::move(failure);
    }
}

void TWorkPool::Rethrow() {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TWorkPool::Spawn(std::function<void()> job, int priority) {
    {
        const std::lock_guard lock(mutex_);
        ++pending_;
    }
    auto* runnable = new TJob([this, job = std::move(job)]() mutable {
        try {
            job();
        } catch (...) {
            Fail(std::current_exception());
        }
        // What the job holds goes before Wait can return, not after.
        job = nullptr;
        const std::lock_guard lock(mutex_);
        if (--pending_ == 0) {
            idle_.notify_all();
        }
    });
    runnable->setAutoDelete(true);
    DORMAVIK_HANDOVER(runnable);
    pool_->start(runnable, std::min(priority, INT_MAX - 1)); // Run's helpers go first
}

void TWorkPool::Wait() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    Rethrow();
}

void TWorkPool::Run(std::size_t n, const std::function<void(std::size_t)>& job,
                    const std::function<bool()>& cancelled) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto drain = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n || (cancelled && cancelled())) {
                return;
            }
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
    };
    // Helpers ahead of every spawned job; the caller drains too.
    const std::size_t helpers = std::min<std::size_t>(threads_ - 1, n > 0 ? n - 1 : 0);
    std::vector<std::unique_ptr<TJob>> started;
    started.reserve(helpers);
    std::mutex doneMutex;
    std::condition_variable doneWake;
    std::size_t done = 0;
    for (std::size_t h = 0; h < helpers; ++h) {
        started.push_back(std::make_unique<TJob>([&] {
            drain();
            const std::lock_guard lock(doneMutex);
            ++done;
            doneWake.notify_all();
        }));
        started.back()->setAutoDelete(false);
        DORMAVIK_HANDOVER(started.back().get());
        pool_->start(started.back().get(), INT_MAX);
    }
    drain();
    // A helper that has not begun is not waited for: called from a job, every thread may
    // be busy.
    std::size_t taken = 0;
    for (const std::unique_ptr<TJob>& helper : started) {
        if (pool_->tryTake(helper.get())) {
            ++taken;
        }
    }
    {
        std::unique_lock lock(doneMutex);
        doneWake.wait(lock, [&] { return done + taken == started.size(); });
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
