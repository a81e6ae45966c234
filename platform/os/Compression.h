// The request to keep one file compressed, with the checks that keep it from wasting space
// or touching a file other than the one the caller means.
#pragma once

#include "platform/os/FileSystem.h"

#include <cstdint>
#include <string>

namespace os {

// The reason as one sentence for the user, empty for success.
std::string CompressRefusalText(const TCompressResult& result);

// Looks at the file at `path` as CompressFile would and changes nothing. `expected`, when
// given, is the identity the path must still name. The last component of the path is not
// followed when it is a link, and only a regular file is ever opened (for reading and
// writing, as the request needs), so a device that took the file's place is not opened.
TCompressResult CheckCompressible(const std::string& path, const TFileId* expected = nullptr);

// Makes the same checks on the file it opens, then marks the file for compression and
// rewrites the data it already holds, compressed. The rewrite is copy-on-write: until it is
// on disk the old data stays valid, so an interruption loses nothing. It is not flushed;
// SyncFileSystem does that once for many files.
TCompressResult CompressFile(const std::string& path, const TFileId* expected = nullptr);

// After a rewrite is on disk: the extent map of the regular file at `path` (with identity
// `expected`). False when the file is not that file any more or cannot be mapped.
struct TExtentState;
bool ReadCompressedState(const std::string& path, const TFileId& expected, TExtentState& state);

// Flushes the whole file system that holds the folder `folder` (syncfs): data, metadata and
// the transaction that makes rewrites final. True when it succeeded.
bool SyncFileSystem(const std::string& folder);

// The file system that holds `path`: its mount point, an identity shared by every path on
// that mount, and the bytes an unprivileged user may still write.
struct TVolumeSpace {
    std::string MountPoint;
    std::uint64_t MountId = 0;
    std::uint64_t FreeBytes = 0;
};
bool ReadVolumeSpace(const std::string& path, TVolumeSpace& space);

} // namespace os
