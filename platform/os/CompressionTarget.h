// What a compression pass asks of the file system, step by step: the read-only check, the
// rewrite, how the data is held afterwards, the free space and the sync. One interface, so
// that a test file system sees every step, and one implementation per platform.
#pragma once

#include "platform/os/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace os {

// Why a file was not rewritten.
enum class TCompressRefusal {
    crNone,
    crShared,         // extents shared with a snapshot or a copy: rewriting stores them twice
    crReplaced,       // the path names another file than the one expected
    crLink,           // the path is a link; links are not followed
    crNotRegular,     // a folder, device, pipe or socket
    crNotBtrfs,       // the file system does not compress files
    crNoCow,          // marked not to be copied on write, which rules out compression
    crReadOnlyFile,   // the owner may not write it (the read-only attribute)
    crReadOnlyVolume, // a read-only mount or a read-only snapshot
    crNotPermitted,   // this user may not change it (or its compression flag)
    crMissing,        // no file of that name any more
    crNoRoom,         // rewriting it would leave less than the volume's reserve free
    crVolumeFull,     // the file system answered that it is full (ENOSPC)
    crQuota,          // a quota is used up (EDQUOT)
    crCancelled,      // the caller stopped the rewrite
    crInUse,          // another program has it open (a decompressing rewrite needs it alone)
    crSystem,         // another error of the system, in Error
    crEncrypted,      // encrypted, which NTFS does not compress
};

struct TCompressResult {
    TCompressRefusal Refusal = TCompressRefusal::crNone;
    int Error = 0; // the system's error number, where it gave one
    bool Ok() const { return Refusal == TCompressRefusal::crNone; }
};

// Which way a rewrite goes.
enum class TRewriteKind {
    rkCompress,   // mark the file compressed and store its data compressed
    rkDecompress, // clear the mark and store its data as it is
};

// What identifies one version of a file's data: while every field is equal, the data has
// not been written (a write moves the modification time, a flag or owner change the change
// time).
struct TFileStamp {
    TFileId Id;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    auto operator<=>(const TFileStamp&) const = default;
};

// How a file's data is held: logical bytes of its data extents, and of those the bytes
// stored compressed.
struct THeldData {
    std::uint64_t DataBytes = 0;
    std::uint64_t EncodedBytes = 0;
    bool AllEncoded() const { return DataBytes > 0 && EncodedBytes == DataBytes; }
};

// The file system that holds a path: its mount point, an identity shared by every path on
// that mount, its size and the bytes an unprivileged user may still write.
struct TVolumeSpace {
    std::string MountPoint;
    std::uint64_t MountId = 0;
    std::uint64_t FreeBytes = 0;
    std::uint64_t SizeBytes = 0;
};

// Asked by a rewrite before each piece it writes, with the most that piece can take of the
// free space until the next sync. Anything but Ok stops the rewrite with that answer.
using TRewriteGate = std::function<TCompressResult(std::uint64_t bytes)>;

// What is left of a rewrite once its last request is made: waiting until the file system has
// written that piece and asking again for any of it that it passed over. Left for later so
// that the next file's request runs meanwhile; it holds the file open until then.
class IRewriteTail {
public:
    virtual ~IRewriteTail() = default;
    // How the rewrite ended, as Rewrite would have answered. Called once, on any thread.
    virtual TCompressResult Finish() = 0;
};

// Thread contract: Check, Rewrite and Held may be called from several threads at once, for
// different files; VolumeSpace and Sync may be called from any thread, also while rewrites
// run. The gate is called on the thread that called Rewrite. An implementation keeps no
// state between calls that a second thread could see half made.
class ICompressionTarget {
public:
    virtual ~ICompressionTarget() = default;
    // Everything the file system could refuse before data is rewritten (the file's type and
    // identity, the mount, the attributes, the permission to change the flag), decided
    // without changing anything: no data is read, no time changes. `expected`, when given,
    // is the identity the path must still name. `stamp` gets the file's stamp whenever the
    // path names a file.
    virtual TCompressResult Check(const std::string& path, const TFileId* expected,
                                  TRewriteKind kind, TFileStamp& stamp) = 0;
    // The same checks on the file it opens, then the flag set (or cleared) and the data
    // rewritten, piece by piece, each piece let through by `gate` and waited for, so that
    // a refusal of the file system (no space, a quota) is answered here. Copy-on-write: an
    // interruption loses nothing. The transaction is not committed; Sync does that.
    virtual TCompressResult Rewrite(const std::string& path, const TFileId* expected,
                                    TRewriteKind kind, const TRewriteGate& gate) = 0;
    // Rewrite, with its last wait left to `tail` where the file system allows: then the
    // answer is Ok and the tail's Finish tells the end. An answer that is not Ok, or a file
    // system that writes at once, leaves `tail` empty.
    virtual TCompressResult StartRewrite(const std::string& path, const TFileId* expected,
                                         TRewriteKind kind, const TRewriteGate& gate,
                                         std::unique_ptr<IRewriteTail>& tail) {
        tail.reset();
        return Rewrite(path, expected, kind, gate);
    }
    // After Sync: how the data of the file (still `expected`) is held, and its stamp now.
    // False when it is not that file any more or cannot be mapped.
    virtual bool Held(const std::string& path, const TFileId& expected, THeldData& held,
                      TFileStamp& stamp) = 0;
    virtual bool VolumeSpace(const std::string& path, TVolumeSpace& space) = 0;
    // VolumeSpace's FreeBytes alone, of the volume whose mount point (or any folder of it) is
    // given: read before every piece, so kept cheap where the platform can.
    virtual bool FreeBytes(const std::string& mountPoint, std::uint64_t& bytes) {
        TVolumeSpace space;
        if (!VolumeSpace(mountPoint, space)) {
            return false;
        }
        bytes = space.FreeBytes;
        return true;
    }
    // Makes every rewrite on the volume whose mount point (or any folder of it) is given
    // final, and frees what they replaced.
    virtual bool Sync(const std::string& mountPoint) = 0;
};

} // namespace os
