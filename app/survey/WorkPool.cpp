#include "app/survey/WorkPool.h"

#include <algorithm>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <thread>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define DORMAVIK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DORMAVIK_TSAN 1
#endif
#endif

#ifdef DORMAVIK_TSAN
// The scheduler library is not built for ThreadSanitizer, so it cannot see that handing a
// job over orders what comes before with what the job does; these say so.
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

// The pool whose job this thread runs, so that a job's spawns stay on its thread.
thread_local const void* tCurrentPool = nullptr;

// The scheduler keeps one thread fewer than the cores by default; a pool may ask for more
// (up to the pool's limit) without a warning on standard error.
void AllowEnoughThreads() {
    static const tbb::global_control allowed(
        tbb::global_control::max_allowed_parallelism,
        std::max<std::size_t>(std::thread::hardware_concurrency(), kMaxThreads) + 1);
}

} // namespace

struct TWorkPool::TImpl {
    explicit TImpl(unsigned threads)
        : Arena((AllowEnoughThreads(), static_cast<int>(threads)), 0) {}
    // No slot is kept for the caller: Spawn returns at once and the threads do the work.
    tbb::task_arena Arena;
    tbb::task_group Group;
    int Finished = 0; // the address orders a job's end with Wait's return
};

unsigned TWorkPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

TWorkPool::TWorkPool(unsigned threads)
    : threads_(threads == 0 ? DefaultThreads() : threads),
      impl_(std::make_unique<TImpl>(threads_)) {}

TWorkPool::~TWorkPool() {
    impl_->Arena.execute([this] { impl_->Group.wait(); });
    DORMAVIK_TAKEOVER(&impl_->Finished);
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

void TWorkPool::Spawn(std::function<void()> job) {
    auto shared = std::make_shared<std::function<void()>>(std::move(job));
    DORMAVIK_HANDOVER(shared.get());
    auto run = [this, shared] {
        DORMAVIK_TAKEOVER(shared.get());
        const void* outer = std::exchange(tCurrentPool, this);
        try {
            (*shared)();
        } catch (...) {
            Fail(std::current_exception());
        }
        tCurrentPool = outer;
        DORMAVIK_HANDOVER(&impl_->Finished);
    };
    if (tCurrentPool == this) {
        impl_->Group.run(std::move(run));
    } else {
        impl_->Arena.enqueue(impl_->Group.defer(std::move(run)));
    }
}

void TWorkPool::Wait() {
    impl_->Arena.execute([this] { impl_->Group.wait(); });
    DORMAVIK_TAKEOVER(&impl_->Finished);
    Rethrow();
}

void TWorkPool::Run(std::size_t n, const std::function<void(std::size_t)>& job,
                    const std::function<bool()>& cancelled) {
    if (n == 0) {
        return;
    }
    int handover = 0;
    DORMAVIK_HANDOVER(&handover);
    impl_->Arena.execute([&] {
        // Isolated, so that a thread waiting here never picks up a spawned job instead.
        tbb::this_task_arena::isolate([&] {
            tbb::task_group_context context;
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, n),
                [&](const tbb::blocked_range<std::size_t>& range) {
                    DORMAVIK_TAKEOVER(&handover);
                    const void* outer = std::exchange(tCurrentPool, this);
                    for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        if (cancelled && cancelled()) {
                            break;
                        }
                        try {
                            job(i);
                        } catch (...) {
                            Fail(std::current_exception());
                        }
                    }
                    tCurrentPool = outer;
                    DORMAVIK_HANDOVER(&impl_->Finished);
                },
                context);
        });
    });
    DORMAVIK_TAKEOVER(&impl_->Finished);
    Rethrow();
}
