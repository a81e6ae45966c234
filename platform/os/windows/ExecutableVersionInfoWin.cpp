// The version block on Windows: the file's VERSIONINFO resource, as the system reads it.
#include "platform/os/VersionInfo.h"
#include "platform/os/windows/WinPath.h"

namespace os {

std::uint32_t TExecutableVersionInfo::InfoSize(const std::string& path) {
    DWORD handle = 0;
    return GetFileVersionInfoSizeW(WideFromBytes(path).c_str(), &handle);
}

bool TExecutableVersionInfo::ReadInfo(const std::string& path, std::uint32_t size, void* data) {
    return data != nullptr && GetFileVersionInfoW(WideFromBytes(path).c_str(), 0, size, data) != 0;
}

} // namespace os
