// The steps of a compression pass on one file or one volume, with the checks that keep a
// rewrite from wasting space or touching a file other than the one the caller means.
// TLocalCompressionTarget sends the pass's requests here.
#pragma once

#include "platform/os/CompressionTarget.h"

#include <span>
#include <string>

namespace os {

// The reason as one sentence for the user, empty for success. `mountPoint` names the volume
// in the reasons about its space.
std::string CompressRefusalText(const TCompressResult& result, const std::string& mountPoint = {});
// One of the system's error numbers and the refusal it means.
struct TErrorRefusal {
    int Error;
    TCompressRefusal Refusal;
};
// The refusal `table` gives `error`, else crSystem; the number goes with it, for the
// system's own words in the detail.
TCompressResult RefusalOfError(int error, std::span<const TErrorRefusal> table);

// The reasons told in the platform's own words (its file systems, NTFS's own refusals),
// beside each platform's request; empty for the reasons every platform tells alike.
std::string PlatformRefusalText(const TCompressResult& result);

// Looks at the file at `path` as RewriteFile would and changes nothing. `expected`, when
// given, is the identity the path must still name. The last component of the path is not
// followed when it is a link, and only a regular file is ever opened (for reading and
// writing, as the request needs), so a device that took the file's place is not opened.
// Where /proc is not mounted the file is opened by name again, without following a link,
// and its identity compared once it is open.
TCompressResult CheckCompressible(const std::string& path, const TFileId* expected,
                                  TRewriteKind kind, TFileStamp& stamp);

// Makes the same checks on the file it opens, then sets the flag for `kind` and rewrites
// the data it already holds in pieces, asking `gate` before each and waiting for each to be
// written, so that the file system's refusals (ENOSPC, EDQUOT, EIO) come back here. On a
// refusal the flags are put back as they were found; data already rewritten stays valid.
// With `tail`, the wait for the last piece may be left to it (see IRewriteTail).
TCompressResult RewriteFile(const std::string& path, const TFileId* expected, TRewriteKind kind,
                            const TRewriteGate& gate,
                            std::unique_ptr<IRewriteTail>* tail = nullptr);

// After a rewrite is on disk: how the data of the regular file at `path` (with identity
// `expected`) is held, and its stamp. False when it is not that file or cannot be mapped.
bool ReadHeldData(const std::string& path, const TFileId& expected, THeldData& held,
                  TFileStamp& stamp);

// Flushes the whole file system that holds the folder `folder` (syncfs): data, metadata and
// the transaction that makes rewrites final. True when it succeeded.
bool SyncFileSystem(const std::string& folder);

// The volume that holds `path` (a path of any length). The mount point is found by going up
// the path while the mount stays the same, so /proc is not needed.
bool ReadVolumeSpace(const std::string& path, TVolumeSpace& space);

// ReadVolumeSpace's FreeBytes alone, without looking for the mount point.
bool ReadFreeBytes(const std::string& path, std::uint64_t& bytes);

} // namespace os
