// The survey's pool of threads: the walk's folder reads, the collation keys and the sort,
// the compression pass's rewrites and the row texts. One survey context owns one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

// At most Threads() threads run the pool's jobs, started as work comes. Jobs are
// independent and run in any order; a job may spawn more. Jobs belong to a group (the
// pool's own unless one is given), so that users sharing the pool wait for their own jobs
// and get their own failures: the first exception a group's job throws comes back from
// that group's Wait() (or from Run()); the other jobs still run (each is its own piece of
// work). Where the system has no thread left to start, the jobs run on the thread that
// waits for them. Destroying a group waits for its jobs, destroying the pool for every
// job, so no thread outlives what its jobs use.
class TWorkPool {
public:
    // The jobs of one user of the pool. Must not outlive the pool.
    class TGroup {
    public:
        explicit TGroup(TWorkPool& pool) : pool_(pool) {}
        // Waits for the group's jobs; a failure not yet reported is dropped.
        ~TGroup();
        TGroup(const TGroup&) = delete;
        TGroup& operator=(const TGroup&) = delete;

        TWorkPool& Pool() const { return pool_; }
        // As TWorkPool::Spawn, into this group.
        void Spawn(std::function<void()> job, int priority = 0);
        // Returns when every job of the group spawned so far has finished; rethrows the
        // group's first failure. Not from a job of the same pool.
        void Wait();

    private:
        friend class TWorkPool;
        TWorkPool& pool_;
        std::size_t pending_ = 0; // under the pool's lock
        std::exception_ptr failure_;
        std::condition_variable idle_;
    };

    // The machine's cores, at most 16.
    static unsigned DefaultThreads();

    // `threads` 0 means DefaultThreads().
    explicit TWorkPool(unsigned threads = 0);
    // Waits for every job of every group.
    ~TWorkPool();
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    unsigned Threads() const { return threads_; }
    // Whether a job spawned now would likely start at once on a thread of its own (more
    // workers wait than there are jobs queued for them, or one more may start): a hint,
    // read without the lock, so that a job hands work over only where someone takes it.
    bool HasIdleThreads() const {
        return spareWorkers_.load(std::memory_order_relaxed) > 0 ||
               startable_.load(std::memory_order_relaxed);
    }

    // Queues `job` and returns at once; from any thread, also from a running job. Jobs of
    // a higher `priority` start first, those of equal priority in the order spawned (a
    // walk gives the depth, and goes on depth first).
    void Spawn(std::function<void()> job, int priority = 0);
    // Returns when every job spawned so far into the pool's own group has finished;
    // rethrows that group's first failure.
    void Wait();

    // Runs job(0) .. job(n - 1), each once, on at most Threads() threads (the caller's
    // among them), and returns when all have run. Once `cancelled` (when given) answers
    // true, the jobs not yet started are left out. May be called from a job.
    void Run(std::size_t n, const std::function<void(std::size_t)>& job,
             const std::function<bool()>& cancelled = {});

private:
    struct TQueued {
        int Priority;
        std::uint64_t Sequence;
        std::function<void()> Job;
        TGroup* Group;
    };
    struct TLater {
        bool operator()(const TQueued& a, const TQueued& b) const {
            return a.Priority < b.Priority || (a.Priority == b.Priority && a.Sequence > b.Sequence);
        }
    };

    void Work();
    // Runs the first queued job; the lock is held on entry and on return.
    void RunOne(std::unique_lock<std::mutex>& lock);
    void StartThreadIfNeeded();
    // After the queue or the waiting workers changed; with the lock held.
    void CountSpare();
    void SpawnInto(TGroup& group, std::function<void()> job, int priority);
    // Waits for the group's jobs and takes its failure.
    std::exception_ptr WaitFor(TGroup& group);

    const unsigned threads_;
    std::mutex mutex_;
    std::condition_variable wake_; // a worker: work, or stop
    std::condition_variable idle_; // Wait: nothing left
    std::priority_queue<TQueued, std::vector<TQueued>, TLater> queue_;
    std::uint64_t sequence_ = 0;
    std::size_t pending_ = 0;           // queued and running
    unsigned waiting_ = 0;              // workers with nothing to do
    std::atomic<long> spareWorkers_{0}; // waiting_ less the queued jobs, for HasIdleThreads
    std::atomic<bool> startable_{true}; // fewer workers than threads_, none refused
    bool noThreads_ = false;            // the system refused one: the waiting thread works
    bool stop_ = false;
    std::vector<std::thread> workers_; // joined before the members above go
    TGroup own_{*this};                // Spawn and Wait without a group
};
