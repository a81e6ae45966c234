#include "platform/os/Compression.h"

#include "platform/os/UniqueFd.h"

#include <cstdint>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace os {

namespace {

// The kernel's number for zstd in btrfs_ioctl_defrag_range_args::compress_type.
constexpr std::uint32_t kBtrfsCompressZstd = 3;

bool OnBtrfs(const struct statfs& fs) {
    return static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC;
}

} // namespace

bool CompressFile(const std::string& path) {
    // Ask first where the file lives, so that a file elsewhere is not even opened for writing.
    struct statfs fs {};
    if (path.empty() || ::statfs(path.c_str(), &fs) != 0 || !OnBtrfs(fs)) {
        return false;
    }
    // O_NONBLOCK and O_NOCTTY keep a special file that took the place of the file harmless.
    TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
        return false;
    }
    // The path may have changed between the two looks.
    if (::fstatfs(fd.Get(), &fs) != 0 || !OnBtrfs(fs)) {
        return false;
    }

    // The flag ioctls take an int, whatever their declared type says.
    int flags = 0;
    if (::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0) {
        return false;
    }
    // "Never compress" and "compress" together would be refused; the user asks for the latter.
    const int wanted = (flags | FS_COMPR_FL) & ~FS_NOCOMP_FL;
    const bool changed = wanted != flags;
    if (changed && ::ioctl(fd.Get(), FS_IOC_SETFLAGS, &wanted) != 0) {
        return false; // a nodatacow file refuses
    }

    // The flag alone only affects future writes; rewrite what is there now, compressed.
    btrfs_ioctl_defrag_range_args args{};
    args.start = 0;
    args.len = UINT64_MAX;
    args.flags = BTRFS_DEFRAG_RANGE_COMPRESS | BTRFS_DEFRAG_RANGE_START_IO;
    args.compress_type = kBtrfsCompressZstd;
    if (::ioctl(fd.Get(), BTRFS_IOC_DEFRAG_RANGE, &args) != 0 || ::fsync(fd.Get()) != 0) {
        // Leave the file as it was found rather than half done.
        if (changed) {
            ::ioctl(fd.Get(), FS_IOC_SETFLAGS, &flags);
        }
        return false;
    }
    return true;
}

} // namespace os
