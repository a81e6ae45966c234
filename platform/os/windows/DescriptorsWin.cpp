#include "platform/os/Descriptors.h"

#include <windows.h>

namespace os {

// Handles are bounded by memory only (millions per process): nothing to raise.
void RaiseDescriptorLimit() {}

int DescriptorsLeft() {
    return 16384;
}

bool LastOpenShortOfDescriptors() {
    const DWORD error = GetLastError();
    return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES;
}

void ForgetLastOpenFailure() {
    SetLastError(ERROR_SUCCESS);
}

} // namespace os
