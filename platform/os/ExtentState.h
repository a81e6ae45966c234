// How a file's data lies on disk, read from the file system's extent map (FIEMAP): which
// extents are compressed and which are shared with another file or a snapshot. Reading
// the map reads no data and changes no access time.
#pragma once

#include "platform/os/FileSystem.h"

#include <cstdint>

namespace os {

struct TExtentState {
    std::uint64_t DataExtents = 0; // extents that hold data (not preallocated, not holes)
    std::uint64_t Encoded = 0;     // of those, the ones stored compressed
    std::uint64_t Shared = 0;      // of those, the ones another file or snapshot also uses
    std::uint64_t DataBytes = 0;   // logical bytes of the data extents
    std::uint64_t EncodedBytes = 0;

    bool AllEncoded() const { return DataExtents > 0 && Encoded == DataExtents; }
};

enum class TExtentRead {
    erUntilUnencoded, // stop at the first data extent stored as it is
    erUntilShared,    // stop at the first shared data extent
    erWhole,          // every extent
};

// Maps the data extents of the open file `fd`. With `flush`, data not yet written is
// written first, so that the map shows where it will lie. False, with errno, when the file
// system cannot map the file.
bool ReadExtentState(int fd, TExtentState& state, TExtentRead how, bool flush = false);

// True when `fd` lies on btrfs, the one file system whose extents say whether data is
// held compressed.
bool OnBtrfs(int fd);

// Whether the regular file `name` of the folder `folderFd` (or a path with AT_FDCWD) is
// held compressed: every data extent encoded. A file without data extents, or one that
// cannot be mapped, keeps `flag` (the file system's compress flag). `id` is the identity
// the caller's look at the file found; a file that no longer has it keeps `flag` too.
// Unless `onBtrfs` says the caller knows the file lies on btrfs, the file system is asked;
// elsewhere the answer is `flag`. The listing's look: the entry is opened once, read-only,
// without following a link (a link keeps `flag`) and without blocking, and must then be
// the regular file of `id`; the compression pass makes its own fuller same-file check.
bool HeldCompressed(int folderFd, const char* name, const TFileId& id, bool flag, bool onBtrfs);

} // namespace os
