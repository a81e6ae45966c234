// The version block on Windows: the file's VERSIONINFO resource, as the system reads it,
// and its values found by the system (VerQueryValueW).
#include "platform/os/VersionInfo.h"
#include "platform/os/windows/WinPath.h"

// The system's name for its wide call would replace the layer's own.
#undef VerQueryValue

namespace os {

std::uint32_t TExecutableVersionInfo::InfoSize(const std::string& path) {
    DWORD handle = 0;
    return GetFileVersionInfoSizeW(WideFromBytes(path).c_str(), &handle);
}

bool TExecutableVersionInfo::ReadInfo(const std::string& path, std::uint32_t size, void* data) {
    return data != nullptr && GetFileVersionInfoW(WideFromBytes(path).c_str(), 0, size, data) != 0;
}

bool VerQueryValue(std::span<const std::byte> block, std::string_view subBlock, const void*& value,
                   std::uint32_t& length) {
    // The system takes no size: it trusts the block's own length, which must at least lie
    // inside what the caller holds (a block GetFileVersionInfoW filled always does).
    if (block.size() < 6) {
        return false;
    }
    const auto stated = static_cast<std::size_t>(std::to_integer<unsigned>(block[0]) |
                                                 (std::to_integer<unsigned>(block[1]) << 8));
    if (stated < 6 || stated > block.size()) {
        return false;
    }
    void* found = nullptr;
    UINT size = 0;
    if (::VerQueryValueW(block.data(), WideFromBytes(subBlock).c_str(), &found, &size) == 0) {
        return false;
    }
    static constexpr wchar_t kEmpty[1] = {0};
    value = found != nullptr ? found : kEmpty;
    length = size;
    return true;
}

} // namespace os
