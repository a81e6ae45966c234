// The system's error numbers as this layer hands them up: errno on Linux, the thread's last
// error (GetLastError) on Windows. A call of this layer that fails leaves its number there,
// as the system's own calls do.
#pragma once

#include <string>

namespace os {

// The number the last failed call left on this thread, 0 when none.
int LastSystemError();
// Clears it, before a call whose failure is to be told.
void ClearSystemError();
// The system's own sentence for `error`, without a closing full stop or line break.
std::string SystemErrorText(int error);

} // namespace os
