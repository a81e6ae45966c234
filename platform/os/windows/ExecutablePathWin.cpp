#include "platform/os/ExecutablePath.h"
#include "platform/os/windows/WinPath.h"

#include <vector>

namespace os {

std::string OwnExecutablePath() {
    // A path may be longer than MAX_PATH; the call says so by filling the buffer.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::vector<wchar_t> buffer(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return BytesFromWide(std::wstring_view(buffer.data(), length));
        }
    }
    return {};
}

} // namespace os
