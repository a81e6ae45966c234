// dormavik-extent-walk: the least a listing that reads every file's extent map can do, the
// yardstick of our btrfs listing.
//
//   dormavik-extent-walk [--threads N] FOLDER
//
// One task per folder on plain threads, no ordering: a thread takes an open folder from the
// shared queue, reads its entries (getdents64), puts its subfolders on the queue, and for
// each other entry does statx, then for a regular file with data one open (read-only, no
// link followed, no blocking) and FIEMAP until the first extent stored as it is, as a
// listing that asks "held compressed?" must. Prints the files and how many were held
// compressed.
#include "FolderEntries.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr unsigned kExtents = 32;
constexpr std::size_t kHandOff = 8;
using MapBuffer =
    std::array<std::uint64_t, (sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent)) /
                                  sizeof(std::uint64_t)>;

// Whether every data extent of the open file is encoded; false at the first that is not.
bool AllEncoded(int fd, MapBuffer& buffer) {
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    std::uint64_t start = 0;
    bool any = false;
    for (;;) {
        std::memset(map, 0, sizeof(struct fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) {
            return any;
        }
        for (unsigned i = 0; i < std::min(map->fm_mapped_extents, kExtents); ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            if ((e.fe_flags & FIEMAP_EXTENT_UNWRITTEN) == 0) {
                if ((e.fe_flags & FIEMAP_EXTENT_ENCODED) == 0) {
                    return false;
                }
                any = true;
            }
            if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return any;
            }
            start = e.fe_logical + e.fe_length;
        }
    }
}

class ExtentWalk {
public:
    explicit ExtentWalk(unsigned threads) : threads_(threads) {}

    void Run(int root) {
        queue_.push_back(root);
        busy_ = threads_;
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < threads_; ++t) {
            workers.emplace_back([this] { Work(); });
        }
        Work();
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

    unsigned long long Files() const { return files_; }
    unsigned long long Compressed() const { return compressed_; }

private:
    // The next folder; -1 when the queue is empty and no thread is reading one. A thread
    // counts as busy from the start until it waits here.
    int Take() {
        std::unique_lock lock(mutex_);
        --busy_;
        waiting_.fetch_add(1, std::memory_order_relaxed);
        wake_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        if (queue_.empty()) {
            wake_.notify_all();
            return -1;
        }
        ++busy_;
        const int fd = queue_.back();
        queue_.pop_back();
        return fd;
    }

    // Hands the subfolders found so far to the queue, waking a thread for each of them.
    void Put(std::vector<int>& found) {
        if (found.empty()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.insert(queue_.end(), found.begin(), found.end());
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            wake_.notify_one();
        }
        found.clear();
    }

    void Work() {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        MapBuffer map;
        std::vector<int> found;
        unsigned long long files = 0;
        unsigned long long compressed = 0;
        for (int fd = Take(); fd >= 0; fd = Take()) {
            bench::ReadEntries(
                fd, buffer.get(), kBufferSize,
                [&](int sub) {
                    // A large folder's subfolders go out while it is read, when a thread
                    // waits for work.
                    found.push_back(sub);
                    if (found.size() >= kHandOff && waiting_.load(std::memory_order_relaxed) > 0) {
                        Put(found);
                    }
                },
                [&](const char* name) {
                    struct statx stx {};
                    if (::statx(fd, name, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW,
                                STATX_TYPE | STATX_ATIME | STATX_SIZE | STATX_INO, &stx) != 0 ||
                        !S_ISREG(stx.stx_mode)) {
                        return;
                    }
                    ++files;
                    if (stx.stx_size == 0) {
                        return;
                    }
                    const int file = ::openat(
                        fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                    if (file < 0) {
                        return;
                    }
                    compressed += AllEncoded(file, map) ? 1 : 0;
                    ::close(file);
                });
            ::close(fd);
            Put(found);
        }
        const std::lock_guard lock(mutex_);
        files_ += files;
        compressed_ += compressed;
    }

    const unsigned threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> queue_;
    unsigned busy_ = 0;
    std::atomic<unsigned> waiting_{0};
    unsigned long long files_ = 0;
    unsigned long long compressed_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    unsigned threads = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
        first = 3;
    }
    if (argc - first != 1) {
        std::fputs("usage: dormavik-extent-walk [--threads N] FOLDER\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[first]);
        return 1;
    }
    ExtentWalk walk(threads);
    walk.Run(fd);
    std::printf("%llu files, %llu held compressed\n", walk.Files(), walk.Compressed());
    return 0;
}
