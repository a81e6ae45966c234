// dormavik-plain-walk: a plain pthread walker, the yardstick for our walk alone.
//
//   dormavik-plain-walk [--threads N] FOLDER
//
// One task per folder, no ordering: each thread works through a stack of its own (getdents64,
// one statx per file relative to the open folder, subfolders opened relative to it) and
// hands half of it to the shared queue only when another thread is idle, so threads wake
// only when there is work for them. Prints how many files it saw.
#include "FolderEntries.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

class PlainWalk {
public:
    explicit PlainWalk(unsigned threads) : threads_(threads) {}

    void Run(int root) {
        queue_.push_back(root);
        bench::RunOnThreads(threads_, [this] { Work(); });
    }

    unsigned long long Files() const { return files_; }

private:
    // False when every thread is idle and the queue is empty: the walk is over.
    bool Take(std::vector<int>& stack) {
        std::unique_lock lock(mutex_);
        while (queue_.empty()) {
            if (done_ || idle_.load(std::memory_order_relaxed) + 1 == threads_) {
                done_ = true;
                wake_.notify_all();
                return false;
            }
            idle_.fetch_add(1, std::memory_order_relaxed);
            wake_.wait(lock);
            idle_.fetch_sub(1, std::memory_order_relaxed);
        }
        stack.push_back(queue_.back());
        queue_.pop_back();
        return true;
    }

    void Share(std::vector<int>& stack) {
        const std::size_t half = stack.size() / 2;
        {
            const std::lock_guard lock(mutex_);
            queue_.insert(queue_.end(), stack.begin(), stack.begin() + static_cast<long>(half));
        }
        stack.erase(stack.begin(), stack.begin() + static_cast<long>(half));
        wake_.notify_all();
    }

    void Work() {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        std::vector<int> stack;
        unsigned long long files = 0;
        while (!stack.empty() || Take(stack)) {
            const int fd = stack.back();
            stack.pop_back();
            bench::ReadFiles(
                fd, buffer.get(), kBufferSize, [&](int sub) { stack.push_back(sub); },
                [&](const struct statx&) { ++files; });
            ::close(fd);
            if (stack.size() > 1 && idle_.load(std::memory_order_relaxed) > 0) {
                Share(stack);
            }
        }
        files_ += files;
    }

    const unsigned threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> queue_;
    std::atomic<unsigned> idle_{0};
    bool done_ = false;
    std::atomic<unsigned long long> files_{0};
};

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const unsigned threads = bench::ThreadsOption(argc, argv, first);
    if (argc - first != 1) {
        std::fputs("usage: dormavik-plain-walk [--threads N] FOLDER\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[first]);
        return 1;
    }
    PlainWalk walk(threads);
    walk.Run(fd);
    std::printf("%llu files\n", walk.Files());
    return 0;
}
