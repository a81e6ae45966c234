// dormavik-bare-walk: the least a scan can do, as a yardstick.
//
//   dormavik-bare-walk [--threads N] [DAYS] FOLDER
//
// getdents64 with a large buffer, one statx per file relative to its open folder, no
// sorting, no texts, no order. With N threads (default 1) they share one stack of open
// folders. Prints how many files were last accessed more than DAYS (default 120) whole
// days ago.
#include "FolderEntries.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

class Walk {
public:
    explicit Walk(long long cutoff) : cutoff_(cutoff) {}

    void Run(int root, unsigned threads) {
        folders_.push_back(root);
        bench::RunOnThreads(threads, [this] { Work(); });
    }

    unsigned long long Files() const { return files_; }
    unsigned long long Old() const { return old_; }

private:
    void Work() {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        unsigned long long files = 0;
        unsigned long long old = 0;
        std::vector<int> found;
        for (;;) {
            int fd = -1;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !folders_.empty() || busy_ == 0; });
                if (folders_.empty()) {
                    break;
                }
                fd = folders_.back();
                folders_.pop_back();
                ++busy_;
            }
            found.clear();
            Folder(fd, buffer.get(), files, old, found);
            ::close(fd);
            bool finished = false;
            {
                const std::lock_guard lock(mutex_);
                folders_.insert(folders_.end(), found.rbegin(), found.rend());
                --busy_;
                finished = busy_ == 0 && folders_.empty();
            }
            // One wake per new folder; all threads only at the end.
            if (finished) {
                wake_.notify_all();
            } else {
                for (std::size_t i = 0; i < found.size(); ++i) {
                    wake_.notify_one();
                }
            }
        }
        files_ += files;
        old_ += old;
    }

    void Folder(int fd, char* buffer, unsigned long long& files, unsigned long long& old,
                std::vector<int>& found) {
        bench::ReadFiles(
            fd, buffer, kBufferSize, [&](int sub) { found.push_back(sub); },
            [&](const struct statx& stx) {
                ++files;
                if (stx.stx_atime.tv_sec < cutoff_) {
                    ++old;
                }
            });
    }

    const long long cutoff_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> folders_;
    unsigned busy_ = 0;
    std::atomic<unsigned long long> files_{0};
    std::atomic<unsigned long long> old_{0};
};

int Usage() {
    std::fputs("usage: dormavik-bare-walk [--threads N] [DAYS] FOLDER\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const unsigned threads = bench::ThreadsOption(argc, argv, first);
    const int left = argc - first;
    if (left < 1 || left > 2) {
        return Usage();
    }
    const long long days = left == 2 ? std::atoll(argv[first]) : 120;
    const char* folder = argv[argc - 1];
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(folder);
        return 1;
    }
    Walk walk(static_cast<long long>(std::time(nullptr)) - days * 86400);
    walk.Run(fd, threads);
    std::printf("%llu files, %llu not accessed for %lld days\n", walk.Files(), walk.Old(), days);
    return 0;
}
