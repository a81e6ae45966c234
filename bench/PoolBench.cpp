// dormavik-pool-bench: the two candidate pools under the walk's pattern of work.
//
//   dormavik-pool-bench THREADS ROUNDS FOLDER
//
// One job per folder: open it relative to its parent, read its entries, one statx per
// file, and spawn a job for each subfolder, the newest first. The same walk runs on
// oneTBB's task_group (work stealing, each thread's newest job first) and on Qt's
// QThreadPool (one shared queue, ordered by a priority: one that rises with every spawn,
// so the newest job goes first there too, or the folder's depth). Prints the median of
// ROUNDS walks for each, and of the same walk on the survey's own pool.
#include "FolderEntries.h"
#include "app/survey/WorkPool.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct Counts {
    std::atomic<unsigned long long> Files{0};
    std::atomic<unsigned long long> Folders{0};
};

// Reads the folder `fd` and calls spawn(fd of each subfolder).
template <typename Spawn> void ReadFolder(int fd, Counts& counts, Spawn&& spawn) {
    thread_local std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);
    unsigned long long files = 0;
    bench::ReadEntries(fd, buffer.get(), kBufferSize, spawn, [&](const char* name) {
        struct statx stx {};
        if (::statx(fd, name, AT_NO_AUTOMOUNT, STATX_ATIME | STATX_SIZE, &stx) == 0) {
            ++files;
        }
    });
    ::close(fd);
    counts.Files += files;
    ++counts.Folders;
}

void TbbWalk(int root, int threads, Counts& counts) {
    tbb::task_arena arena(threads, 0);
    tbb::task_group group;
    std::function<void(int)> job = [&](int fd) {
        ReadFolder(fd, counts, [&](int sub) { group.run([&job, sub] { job(sub); }); });
    };
    arena.enqueue(group.defer([&job, root] { job(root); }));
    arena.execute([&] { group.wait(); });
}

// `byDepth`: the priority is the folder's depth (deeper first, siblings in the order
// spawned); else it rises with every spawn (the newest first).
void QtWalk(int root, int threads, Counts& counts, bool byDepth) {
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<int> priority{0};
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;
    std::function<void(int, int)> job;
    auto spawn = [&](int fd, int depth) {
        {
            const std::lock_guard lock(mutex);
            ++pending;
        }
        pool.start(
            [&, fd, depth] {
                job(fd, depth);
                const std::lock_guard lock(mutex);
                if (--pending == 0) {
                    idle.notify_all();
                }
            },
            byDepth ? depth : ++priority);
    };
    job = [&](int fd, int depth) {
        ReadFolder(fd, counts, [&](int sub) { spawn(sub, depth + 1); });
    };
    spawn(root, 0);
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return pending == 0; });
}

// The survey's own pool, which keeps QThreadPool's one queue by depth and starts no
// thread it cannot get.
void OwnWalk(int root, int threads, Counts& counts) {
    TWorkPool pool(static_cast<unsigned>(threads));
    std::function<void(int, int)> job = [&](int fd, int depth) {
        ReadFolder(fd, counts, [&](int sub) {
            pool.Spawn([&job, sub, depth] { job(sub, depth + 1); }, depth + 1);
        });
    };
    pool.Spawn([&job, root] { job(root, 0); }, 0);
    pool.Wait();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: dormavik-pool-bench THREADS ROUNDS FOLDER\n", stderr);
        return 2;
    }
    const int threads = std::max(1, std::atoi(argv[1]));
    const int rounds = std::max(1, std::atoi(argv[2]));
    const tbb::global_control allowed(tbb::global_control::max_allowed_parallelism, threads + 1);
    const char* names[] = {"oneTBB task_group", "QThreadPool, newest first",
                           "QThreadPool, deepest first", "TWorkPool, deepest first"};
    constexpr int kPools = 4;
    std::vector<double> times[kPools];
    unsigned long long files[kPools] = {};
    for (int r = 0; r < rounds; ++r) {
        for (int which = 0; which < kPools; ++which) {
            const int fd = ::open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                std::perror(argv[3]);
                return 1;
            }
            Counts counts;
            const auto start = std::chrono::steady_clock::now();
            if (which == 0) {
                TbbWalk(fd, threads, counts);
            } else if (which == 3) {
                OwnWalk(fd, threads, counts);
            } else {
                QtWalk(fd, threads, counts, which == 2);
            }
            times[which].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            files[which] = counts.Files;
        }
    }
    std::printf("%d threads, median of %d walks of %llu files:\n", threads, rounds, files[0]);
    for (int which = 0; which < kPools; ++which) {
        std::printf("  %-28s %8.1f ms  %5.2fx oneTBB\n", names[which], Median(times[which]) * 1000,
                    Median(times[which]) / Median(times[0]));
    }
    return std::all_of(files, files + kPools, [&](auto f) { return f == files[0]; }) ? 0 : 1;
}
