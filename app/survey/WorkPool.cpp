/*
 * Runs queued jobs on threads that start only as work arrives, and lets a caller wait for one
 * group's jobs. A spawned job goes into one priority queue under the pool's lock; a worker, or a
 * waiting thread when no worker exists, takes it out, runs it unlocked and then settles the counts
 * and the first failure. The parallel loop adds its own shared index on top, so that its caller
 * works too and depends on no helper ever starting.
 */
#include "app/survey/WorkPool.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

namespace {

constexpr unsigned kMaxThreads = 16;

} // namespace

unsigned TWorkPool::DefaultThreads() {
    // hardware_concurrency() may answer 0 when the count is unknown; the lower bound turns that
    // into 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

TWorkPool::TWorkPool(unsigned threads) : threads_(threads == 0 ? DefaultThreads() : threads) {}

TWorkPool::~TWorkPool() {
    {
        std::unique_lock lock(mutex_);
        while (pending_ > 0) {
            // With no worker to take the jobs, this thread runs them; the loop then looks again,
            // since a job may have spawned more.
            if (!queue_.empty() && workers_.empty()) {
                RunOne(lock);
            } else {
                idle_.wait(lock);
            }
        }
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void TWorkPool::CountSpare() {
    // Signed, because more jobs may be queued than workers wait: 1 waiting and 3 queued gives -2,
    // where unsigned arithmetic would wrap.
    spareWorkers_.store(static_cast<long>(waiting_) - static_cast<long>(queue_.size()),
                        std::memory_order_relaxed);
}

void TWorkPool::StartThreadIfNeeded() {
    // Called with the lock held, the job queued: a waiting worker not yet due to take
    // another job takes it.
    if (noThreads_ || waiting_ >= queue_.size() || workers_.size() >= threads_) {
        return;
    }
    try {
        workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        noThreads_ = true;
    }
    startable_.store(!noThreads_ && workers_.size() < threads_, std::memory_order_relaxed);
}

void TWorkPool::Spawn(std::function<void()> job, int priority) {
    SpawnInto(own_, std::move(job), priority);
}

void TWorkPool::TGroup::Spawn(std::function<void()> job, int priority) {
    pool_.SpawnInto(*this, std::move(job), priority);
}

void TWorkPool::SpawnInto(TGroup& group, std::function<void()> job, int priority) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push({priority, sequence_++, std::move(job), &group});
        ++pending_;
        ++group.pending_;
        StartThreadIfNeeded();
        CountSpare();
    }
    wake_.notify_one();
}

void TWorkPool::RunOne(std::unique_lock<std::mutex>& lock) {
    // top() is const, but moving Job out leaves Priority and Sequence, all that TLater compares,
    // intact for pop().
    TQueued& top = const_cast<TQueued&>(queue_.top());
    std::function<void()> job = std::move(top.Job);
    TGroup& group = *top.Group;
    queue_.pop();
    CountSpare();
    lock.unlock();
    std::exception_ptr failure;
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
    // What the job holds goes before Wait can return, not after.
    job = nullptr;
    lock.lock();
    if (failure && !group.failure_) {
        group.failure_ = failure;
    }
    // Notified under the lock: a waiter can return, and its group be destroyed, once the lock is
    // free, so group is not touched after that.
    if (--group.pending_ == 0) {
        group.idle_.notify_all();
    }
    if (--pending_ == 0) {
        idle_.notify_all();
    }
}

void TWorkPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            RunOne(lock);
            continue;
        }
        if (stop_) {
            return;
        }
        ++waiting_;
        CountSpare();
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        --waiting_;
        CountSpare();
    }
}

std::exception_ptr TWorkPool::WaitFor(TGroup& group) {
    std::unique_lock lock(mutex_);
    while (group.pending_ > 0) {
        if (!queue_.empty() && workers_.empty()) {
            RunOne(lock); // no thread could be started: this one works
        } else {
            group.idle_.wait(lock);
        }
    }
    // Taking the failure clears it, so a later Wait() reports only newer ones.
    return std::exchange(group.failure_, nullptr);
}

void TWorkPool::Wait() {
    own_.Wait();
}

void TWorkPool::TGroup::Wait() {
    if (const std::exception_ptr failure = pool_.WaitFor(*this)) {
        std::rethrow_exception(failure);
    }
}

TWorkPool::TGroup::~TGroup() {
    pool_.WaitFor(*this);
}

void TWorkPool::Run(std::size_t n, const std::function<void(std::size_t)>& job,
                    const std::function<bool()>& cancelled) {
    // Shared with helpers that may start after Run returned: those find every index
    // taken and touch nothing else.
    struct RunState {
        std::atomic<std::size_t> Next{0};
        std::mutex Mutex;
        std::condition_variable Done;
        unsigned Active = 0;
        std::exception_ptr Failure;
    };
    const auto state = std::make_shared<RunState>();
    const auto drain = [n, &job, &cancelled](RunState& s) {
        for (;;) {
            const std::size_t i = s.Next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) {
                return;
            }
            if (cancelled && cancelled()) {
                s.Next.store(n, std::memory_order_relaxed);
                return;
            }
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(s.Mutex);
                if (!s.Failure) {
                    s.Failure = std::current_exception();
                }
            }
        }
    };
    const auto helped = [state, drain] {
        {
            // Counted before it takes an index, so the caller cannot see Active at 0 while a
            // helper still uses job.
            const std::lock_guard lock(state->Mutex);
            ++state->Active;
        }
        drain(*state);
        const std::lock_guard lock(state->Mutex);
        if (--state->Active == 0) {
            state->Done.notify_all();
        }
    };
    // The caller is one of the threads: 4 threads and n = 3 give 2 helpers. The test for 0 keeps n
    // - 1 from wrapping.
    const std::size_t helpers = std::min<std::size_t>(threads_ - 1, n > 0 ? n - 1 : 0);
    for (std::size_t h = 0; h < helpers; ++h) {
        Spawn(helped, INT_MAX);
    }
    drain(*state);
    std::unique_lock lock(state->Mutex);
    // Waits only for helpers that have started, so a call from inside a job does not hang on
    // helpers still queued.
    state->Done.wait(lock, [&] { return state->Active == 0; });
    if (state->Failure) {
        std::rethrow_exception(state->Failure);
    }
}
