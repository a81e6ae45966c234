// A small pool of threads for the survey: the walk's folder reads, the collation keys,
// later the compression pass's rewrites.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// At most Threads() threads run the pool's jobs. Jobs are independent and run in any
// order; a job may spawn more. The first exception a job throws comes back from Wait() or
// Run(); the jobs after it still run (each is its own piece of work). Destroying the pool
// waits for every job, so no thread outlives what its jobs use.
class TWorkPool {
public:
    // The machine's cores, at most 16.
    static unsigned DefaultThreads();

    // `threads` is at least 1; 0 means DefaultThreads().
    explicit TWorkPool(unsigned threads = 0);
    ~TWorkPool();
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    unsigned Threads() const { return threads_; }

    // Starts `job` and returns at once. From any thread, also from a running job: a job
    // spawned by a job is taken next by the same thread (the newest first), so that the
    // most recently found work goes on while other threads take the older.
    void Spawn(std::function<void()> job);
    // Returns when every job spawned so far has finished; rethrows the first failure.
    void Wait();

    // Runs job(0) .. job(n - 1), each once, on at most Threads() threads (the caller's
    // among them), and returns when all have run. Once `cancelled` (when given) answers
    // true, the jobs not yet started are left out.
    void Run(std::size_t n, const std::function<void(std::size_t)>& job,
             const std::function<bool()>& cancelled = {});

private:
    struct TImpl;
    void Fail(std::exception_ptr failure);
    void Rethrow();

    unsigned threads_;
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::unique_ptr<TImpl> impl_; // last: its threads stop before the members above go
};
