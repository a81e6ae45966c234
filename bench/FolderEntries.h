// The bare reading of one open folder the benchmarks share: getdents64 into a large buffer,
// "." and ".." left out, subfolders opened relative to it, nothing else looked at.
#pragma once

#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

} // namespace bench
