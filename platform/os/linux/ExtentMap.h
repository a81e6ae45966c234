// A file's extent map as FIEMAP gives it, read in batches: the one reader of the map, for
// the listing's and the pass's looks at how data is held and for the rewrite's comparison
// of a piece before and after its request.
#pragma once

#include <array>
#include <cstdint>
#include <linux/fiemap.h>

namespace os {

// One extent of the map; `Flags` are FIEMAP's (FIEMAP_EXTENT_*).
struct TMappedExtent {
    std::uint64_t Logical = 0;
    std::uint64_t Physical = 0;
    std::uint64_t Length = 0;
    std::uint32_t Flags = 0;
};

// The extents of the open file `fd` that overlap [start, end), in file order, one at a
// time. With `flush`, data not yet written is written first (the first request only), so
// that the map shows where it will lie.
class TExtentMap {
public:
    TExtentMap(int fd, std::uint64_t start, std::uint64_t end, bool flush = false);
    // The whole file.
    explicit TExtentMap(int fd, bool flush = false) : TExtentMap(fd, 0, FIEMAP_MAX_OFFSET, flush) {}

    // The next extent; false after the last one, or when the file system could not map the
    // file (then Failed(), with errno as the request left it).
    bool Next(TMappedExtent& extent);
    bool Failed() const { return failed_; }

private:
    bool Request();

    // One batch: most files take one request; a compressed file has an extent per 128 KiB,
    // and each request searches the tree again.
    static constexpr unsigned kBatch = 128;
    static constexpr std::size_t kBytes =
        sizeof(struct fiemap) + kBatch * sizeof(struct fiemap_extent);
    static_assert(kBytes % sizeof(std::uint64_t) == 0);

    const int fd_;
    const std::uint64_t end_;
    std::uint64_t at_;
    bool flush_;
    bool done_ = false;
    bool failed_ = false;
    unsigned next_ = 0;
    unsigned mapped_ = 0;
    // The request header and its extents in one block, as the ioctl takes them.
    std::array<std::uint64_t, kBytes / sizeof(std::uint64_t)> buffer_;
};

} // namespace os
