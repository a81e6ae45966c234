// What the bare walkers share: the bare reading of one open folder (getdents64 into a large
// buffer, "." and ".." left out, subfolders opened relative to it, one statx per file), the
// --threads option and the running of a walker's threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

// Calls folder(fd) with each subfolder opened, and file(name) for every other entry of the
// folder fd (left open), read into buffer of size bytes.
template <typename OnFolder, typename OnFile>
void ReadEntries(int fd, char* buffer, std::size_t size, OnFolder&& folder, OnFile&& file) {
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, size);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const char* record = buffer + at;
            unsigned short length = 0;
            unsigned char type = 0;
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
            const char* name = record + offsetof(struct dirent64, d_name);
            at += length;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            if (type == DT_DIR) {
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (sub >= 0) {
                    folder(sub);
                }
                continue;
            }
            file(name);
        }
    }
}

// As ReadEntries, with file(stx) for every other entry whose access time and size statx
// could read, relative to the folder.
template <typename OnFolder, typename OnFile>
void ReadFiles(int fd, char* buffer, std::size_t size, OnFolder&& folder, OnFile&& file) {
    ReadEntries(fd, buffer, size, folder, [&](const char* name) {
        struct statx stx {};
        if (::statx(fd, name, AT_NO_AUTOMOUNT, STATX_ATIME | STATX_SIZE, &stx) == 0) {
            file(stx);
        }
    });
}

// Runs work() on `threads` threads, this one among them, and returns when all have returned.
template <typename Work> void RunOnThreads(unsigned threads, Work&& work) {
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        workers.emplace_back([&work] { work(); });
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// A leading "--threads N": N (at least 1) and `first` moved past it; else 1.
inline unsigned ThreadsOption(int argc, char** argv, int& first) {
    if (argc > first + 1 && std::strcmp(argv[first], "--threads") == 0) {
        const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[first + 1])));
        first += 2;
        return threads;
    }
    return 1;
}

} // namespace bench
