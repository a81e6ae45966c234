#include "platform/os/ExtentState.h"

#include "platform/os/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace os {

namespace {

// One batch of the map: most files take one call; a compressed file has an extent per
// 128 KiB, and each call searches the tree again.
constexpr unsigned kBatch = 128;

// The request header and its extents in one block, as the ioctl takes them.
constexpr std::size_t kMapBytes = sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
using FiemapBuffer = std::array<std::uint64_t, kMapBytes / sizeof(std::uint64_t)>;
static_assert(kMapBytes % sizeof(std::uint64_t) == 0);

bool IsDataExtent(std::uint32_t flags) {
    // Preallocated space holds no data yet; delalloc or unknown ranges are data whose place
    // is not decided, so they count as stored as they are.
    return (flags & FIEMAP_EXTENT_UNWRITTEN) == 0;
}

} // namespace

bool ReadExtentState(int fd, TExtentState& state, TExtentRead how, bool flush) {
    state = {};
    FiemapBuffer buffer;
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    std::uint64_t start = 0;
    for (;;) {
        // The kernel fills the extents; only the request is cleared.
        std::memset(map, 0, sizeof(struct fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = flush ? FIEMAP_FLAG_SYNC : 0;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            return false;
        }
        const unsigned mapped = std::min(map->fm_mapped_extents, kBatch);
        if (mapped == 0) {
            return true;
        }
        for (unsigned i = 0; i < mapped; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            if (IsDataExtent(e.fe_flags)) {
                ++state.DataExtents;
                state.DataBytes += e.fe_length;
                if ((e.fe_flags & FIEMAP_EXTENT_ENCODED) != 0) {
                    ++state.Encoded;
                    state.EncodedBytes += e.fe_length;
                } else if (how == TExtentRead::erUntilUnencoded) {
                    return true;
                }
                if ((e.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
                    ++state.Shared;
                    if (how == TExtentRead::erUntilShared) {
                        return true;
                    }
                }
            }
            if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return true;
            }
            start = e.fe_logical + e.fe_length;
        }
        // Flush once: the first call has written what was pending.
        flush = false;
    }
}

bool OnBtrfs(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC;
}

bool HeldCompressed(int folderFd, const char* name, const TFileId& id, bool flag, bool onBtrfs) {
    // The map needs a descriptor, not write access: one open, for reading, relative to the
    // folder, following no link and never waiting on a pipe that took the file's place;
    // then what it opened must be the regular file the walk saw.
    const TUniqueFd file(
        ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        return flag;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        TFileId{st.st_dev, st.st_ino} != id || (!onBtrfs && !OnBtrfs(file.Get()))) {
        return flag;
    }
    TExtentState state;
    if (!ReadExtentState(file.Get(), state, TExtentRead::erUntilUnencoded) ||
        state.DataExtents == 0) {
        return flag;
    }
    return state.AllEncoded();
}

} // namespace os
