// Memory on Windows: GlobalMemoryStatusEx, which counts beyond 4 GiB.
#include "platform/os/MemoryStatus.h"

#include <windows.h>

namespace os {

std::optional<TMemoryStatus> GlobalMemoryStatus(const std::string& /*path*/) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0 || status.ullTotalPhys == 0) {
        return std::nullopt;
    }
    return TMemoryStatus{status.ullTotalPhys, status.ullAvailPhys,
                         static_cast<unsigned>(status.dwMemoryLoad)};
}

} // namespace os
