/*
 * Reads, clears and words the calling thread's last error, which a later system call may replace.
 */
#include "platform/os/SystemError.h"
#include "platform/os/windows/WinPath.h"

namespace os {

int LastSystemError() {
    return static_cast<int>(GetLastError());
}

void ClearSystemError() {
    SetLastError(ERROR_SUCCESS);
}

std::string SystemErrorText(int error) {
    return SystemMessage(static_cast<DWORD>(error));
}

} // namespace os
