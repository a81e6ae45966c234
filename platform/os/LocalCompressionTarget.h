// The machine's file systems as a compression pass's target.
#pragma once

#include "platform/os/CompressionTarget.h"

namespace os {

// Each step goes to the os:: function of Compression.h of the same subject. Holds no state,
// so every method may run on any thread at once.
class TLocalCompressionTarget final : public ICompressionTarget {
public:
    TCompressResult Check(const std::string& path, const TFileId* expected, TRewriteKind kind,
                          TFileStamp& stamp) override;
    TCompressResult Rewrite(const std::string& path, const TFileId* expected, TRewriteKind kind,
                            const TRewriteGate& gate) override;
    TCompressResult StartRewrite(const std::string& path, const TFileId* expected,
                                 TRewriteKind kind, const TRewriteGate& gate,
                                 std::unique_ptr<IRewriteTail>& tail) override;
    bool Held(const std::string& path, const TFileId& expected, THeldData& held,
              TFileStamp& stamp) override;
    bool VolumeSpace(const std::string& path, TVolumeSpace& space) override;
    bool FreeBytes(const std::string& mountPoint, std::uint64_t& bytes) override;
    bool Sync(const std::string& mountPoint) override;
};

} // namespace os
