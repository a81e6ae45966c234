#include "platform/os/linux/ExtentMap.h"

#include <algorithm>
#include <cstring>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace os {

TExtentMap::TExtentMap(int fd, std::uint64_t start, std::uint64_t end, bool flush)
    : fd_(fd), end_(end), at_(start), flush_(flush) {}

bool TExtentMap::Request() {
    auto* map = reinterpret_cast<struct fiemap*>(buffer_.data());
    // The kernel fills the extents; only the request is cleared.
    std::memset(map, 0, sizeof(struct fiemap));
    map->fm_start = at_;
    map->fm_length = end_ - at_;
    map->fm_flags = flush_ ? FIEMAP_FLAG_SYNC : 0;
    map->fm_extent_count = kBatch;
    // Flush once: the first request has written what was pending.
    flush_ = false;
    next_ = 0;
    mapped_ = 0;
    if (::ioctl(fd_, FS_IOC_FIEMAP, map) != 0) {
        failed_ = true;
        return false;
    }
    mapped_ = std::min(map->fm_mapped_extents, kBatch);
    return mapped_ > 0;
}

bool TExtentMap::Next(TMappedExtent& extent) {
    if (done_) {
        return false;
    }
    if (next_ == mapped_ && (at_ >= end_ || !Request())) {
        done_ = true;
        return false;
    }
    const auto* map = reinterpret_cast<const struct fiemap*>(buffer_.data());
    const struct fiemap_extent& e = map->fm_extents[next_++];
    extent = {e.fe_logical, e.fe_physical, e.fe_length, e.fe_flags};
    // The next request starts where this extent ends.
    at_ = e.fe_logical + e.fe_length;
    if ((e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
        done_ = true;
        next_ = mapped_;
    }
    return true;
}

} // namespace os
