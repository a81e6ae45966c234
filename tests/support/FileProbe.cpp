/*
 * Looks at files through the kernel: inode flags, extents and content. Each function opens the
 * path anew and closes it before returning. The two flag functions report failure in their result,
 * since a file system may not support flags, while those built on OpenFd throw with the system's
 * error text.
 */
#include "tests/support/FileProbe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace test {

namespace {

// Owns one descriptor. The constructor throws when the open fails, so the destructor does not run
// without a valid one.
struct OpenFd {
    int Fd;
    explicit OpenFd(const std::string& path, int flags) : Fd(::open(path.c_str(), flags)) {
        if (Fd < 0) {
            throw std::runtime_error("open " + path + ": " + std::strerror(errno));
        }
    }
    ~OpenFd() { ::close(Fd); }
    OpenFd(const OpenFd&) = delete;
    OpenFd& operator=(const OpenFd&) = delete;
};

} // namespace

std::optional<int> InodeFlags(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    int flags = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return ok ? std::optional<int>(flags) : std::nullopt;
}

// Replaces the whole set of flags. To change one bit, start from what InodeFlags returns.
bool SetInodeFlags(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

TExtentReport Extents(const std::string& path) {
    OpenFd file(path, O_RDONLY | O_CLOEXEC);
    constexpr unsigned kBatch = 64;
    const std::size_t bytes = sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
    // 64-bit words give the alignment the structures need, and the extra word covers the
    // division's remainder.
    auto storage = std::make_unique<std::uint64_t[]>(bytes / sizeof(std::uint64_t) + 1);
    TExtentReport report;
    std::uint64_t start = 0;
    for (;;) {
        auto* map = reinterpret_cast<struct fiemap*>(storage.get());
        std::memset(map, 0, bytes);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Writes waiting data out first, since unwritten data may have no final extents yet.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kBatch;
        if (::ioctl(file.Fd, FS_IOC_FIEMAP, map) != 0) {
            throw std::runtime_error("FIEMAP " + path + ": " + std::strerror(errno));
        }
        // An empty file ends here on the first pass, with zero extents.
        if (map->fm_mapped_extents == 0) {
            return report;
        }
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            ++report.Extents;
            // btrfs sets this flag on compressed extents.
            if ((e.fe_flags & FIEMAP_EXTENT_ENCODED) != 0) {
                ++report.Encoded;
            }
            if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return report;
            }
            // The next batch starts where this extent ends: 4096 plus a length of 8192 gives
            // 12288.
            start = e.fe_logical + e.fe_length;
        }
    }
}

std::string ReadAll(const std::string& path) {
    OpenFd file(path, O_RDONLY | O_CLOEXEC);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Fd, buffer, sizeof buffer);
        if (n < 0) {
            throw std::runtime_error("read " + path + ": " + std::strerror(errno));
        }
        if (n == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

void SyncFile(const std::string& path) {
    OpenFd file(path, O_RDONLY | O_CLOEXEC);
    if (::fsync(file.Fd) != 0) {
        throw std::runtime_error("fsync " + path + ": " + std::strerror(errno));
    }
}

// Numbered lines that repeat their wording, cut to exactly `bytes`. A line has at most 57
// characters, so the 64 spare bytes hold the overshoot without another allocation.
std::string CompressibleText(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (unsigned line = 0; text.size() < bytes; ++line) {
        text += "Line " + std::to_string(line) + " of a file nobody has opened for a while.\n";
    }
    text.resize(bytes);
    return text;
}

} // namespace test
