/*
 * Passes each step of a compression pass on to a free function and hands its result back
 * unchanged. Checks, rewrites and looks at held data name a file by its path together with an
 * expected identity, while free space and syncing go by mount point.
 */
#include "platform/os/LocalCompressionTarget.h"

#include "platform/os/Compression.h"

namespace os {

TCompressResult TLocalCompressionTarget::Check(const std::string& path, const TFileId* expected,
                                               TRewriteKind kind, TFileStamp& stamp) {
    return CheckCompressible(path, expected, kind, stamp);
}

TCompressResult TLocalCompressionTarget::Rewrite(const std::string& path, const TFileId* expected,
                                                 TRewriteKind kind, const TRewriteGate& gate) {
    return RewriteFile(path, expected, kind, gate);
}

TCompressResult TLocalCompressionTarget::StartRewrite(const std::string& path,
                                                      const TFileId* expected, TRewriteKind kind,
                                                      const TRewriteGate& gate,
                                                      std::unique_ptr<IRewriteTail>& tail) {
    // The same call as in Rewrite but for the last argument: with `tail` given, RewriteFile can
    // hand the caller an IRewriteTail, which the caller then owns.
    return RewriteFile(path, expected, kind, gate, &tail);
}

// The identity is a reference here, not a pointer as in the rewriting steps, so a caller must
// already have one.
bool TLocalCompressionTarget::Held(const std::string& path, const TFileId& expected,
                                   THeldData& held, TFileStamp& stamp) {
    return ReadHeldData(path, expected, held, stamp);
}

bool TLocalCompressionTarget::VolumeSpace(const std::string& path, TVolumeSpace& space) {
    return ReadVolumeSpace(path, space);
}

bool TLocalCompressionTarget::FreeBytes(const std::string& mountPoint, std::uint64_t& bytes) {
    return ReadFreeBytes(mountPoint, bytes);
}

bool TLocalCompressionTarget::Sync(const std::string& mountPoint) {
    return SyncFileSystem(mountPoint);
}

} // namespace os
