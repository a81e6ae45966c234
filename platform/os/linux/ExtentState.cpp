#include "platform/os/ExtentState.h"

#include "platform/os/UniqueFd.h"
#include "platform/os/linux/ExtentMap.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace os {

namespace {

bool IsDataExtent(std::uint32_t flags) {
    // Preallocated space holds no data yet; delalloc or unknown ranges are data whose place
    // is not decided, so they count as stored as they are.
    return (flags & FIEMAP_EXTENT_UNWRITTEN) == 0;
}

} // namespace

bool ReadExtentState(int fd, TExtentState& state, TExtentRead how, bool flush) {
    state = {};
    TExtentMap map(fd, flush);
    TMappedExtent e;
    while (map.Next(e)) {
        if (!IsDataExtent(e.Flags)) {
            continue;
        }
        ++state.DataExtents;
        state.DataBytes += e.Length;
        if ((e.Flags & FIEMAP_EXTENT_ENCODED) != 0) {
            ++state.Encoded;
            state.EncodedBytes += e.Length;
        } else if (how == TExtentRead::erUntilUnencoded) {
            return true;
        }
        if ((e.Flags & FIEMAP_EXTENT_SHARED) != 0) {
            ++state.Shared;
            if (how == TExtentRead::erUntilShared) {
                return true;
            }
        }
    }
    return !map.Failed();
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
