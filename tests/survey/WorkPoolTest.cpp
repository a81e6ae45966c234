// The survey's pool of threads: every job once, no more threads than asked, failures and
// cancels reported.
#include "app/survey/WorkPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Counts how many jobs run at once. Told to, a job waits until a second one has started
// (at most a minute, so a pool that never runs two at once fails), so the count does not
// rest on how soon threads start: mingw's sleep_for below a millisecond does not sleep at
// all, and under Wine a thread takes milliseconds to start.
struct Overlap {
    explicit Overlap(bool awaitSecond) : AwaitSecond(awaitSecond) {}
    const bool AwaitSecond;
    std::atomic<int> Now{0};
    std::atomic<int> Most{0};
    void Enter() {
        const int now = ++Now;
        int most = Most.load();
        while (now > most && !Most.compare_exchange_weak(most, now)) {
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (AwaitSecond && Most.load() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    void Leave() { --Now; }
};

TEST(WorkPool, RunsEveryJobOnceOnNoMoreThreadsThanAsked) {
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        TWorkPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        std::vector<std::atomic<int>> runs(500);
        const bool parallel = threads > 1 && std::thread::hardware_concurrency() > 1;
        Overlap overlap(parallel);
        pool.Run(runs.size(), [&](std::size_t i) {
            overlap.Enter();
            ++runs[i];
            overlap.Leave();
        });
        for (const auto& r : runs) {
            ASSERT_EQ(r.load(), 1);
        }
        EXPECT_LE(overlap.Most.load(), static_cast<int>(threads));
        if (parallel) {
            EXPECT_GT(overlap.Most.load(), 1);
        }
    }
    EXPECT_GE(TWorkPool::DefaultThreads(), 1u);
    EXPECT_LE(TWorkPool::DefaultThreads(), 16u);
    EXPECT_EQ(TWorkPool().Threads(), TWorkPool::DefaultThreads());
}

TEST(WorkPool, SpawnedJobsSpawnMoreAndWaitSeesThemAll) {
    TWorkPool pool(4);
    std::atomic<int> done{0};
    // A binary tree of jobs, 2^10 - 1 in all, each spawned by its parent.
    std::function<void(int)> grow = [&](int depth) {
        ++done;
        if (depth > 1) {
            pool.Spawn([&grow, depth] { grow(depth - 1); });
            pool.Spawn([&grow, depth] { grow(depth - 1); });
        }
    };
    pool.Spawn([&grow] { grow(10); });
    pool.Wait();
    EXPECT_EQ(done.load(), 1023);
}

TEST(WorkPool, HigherPrioritiesStartFirstAndEqualOnesInTheirOrder) {
    TWorkPool pool(1);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    // The one thread is held, so the rest queue up.
    pool.Spawn([&] {
        holding = true;
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    while (!holding.load()) {
        std::this_thread::yield();
    }
    const int priorities[] = {0, 2, 1, 2, 0, 1};
    for (int i = 0; i < 6; ++i) {
        pool.Spawn(
            [&, i] {
                const std::lock_guard lock(mutex);
                order.push_back(i);
            },
            priorities[i]);
    }
    release = true;
    pool.Wait();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 5, 0, 4}));
}

TEST(WorkPool, RunFromInsideAJobOfAFullPoolEnds) {
    TWorkPool pool(2);
    std::atomic<int> runs{0};
    for (int j = 0; j < 2; ++j) {
        pool.Spawn([&] { pool.Run(50, [&](std::size_t) { ++runs; }); });
    }
    pool.Wait();
    EXPECT_EQ(runs.load(), 100);
}

TEST(WorkPool, FailuresComeBackAndTheOtherJobsStillRun) {
    TWorkPool pool(4);
    std::atomic<int> runs{0};
    EXPECT_THROW(pool.Run(100,
                          [&](std::size_t i) {
                              ++runs;
                              if (i == 17) {
                                  throw std::runtime_error("job 17");
                              }
                          }),
                 std::runtime_error);
    EXPECT_EQ(runs.load(), 100);

    pool.Spawn([] { throw std::logic_error("spawned"); });
    EXPECT_THROW(pool.Wait(), std::logic_error);
    pool.Wait(); // reported once
}

TEST(WorkPool, CancelLeavesOutTheJobsNotStarted) {
    TWorkPool pool(2);
    std::atomic<bool> cancelled{false};
    std::atomic<int> runs{0};
    pool.Run(
        100000,
        [&](std::size_t) {
            if (++runs == 10) {
                cancelled = true;
            }
        },
        [&] { return cancelled.load(); });
    EXPECT_GE(runs.load(), 10);
    EXPECT_LT(runs.load(), 1000);
}

} // namespace
