// Local time on Windows: the system's own (GetLocalTime), in the user's time zone as the
// control panel sets it.
#include "platform/os/Clock.h"

#include <windows.h>

namespace os {

TLocalDateTime TLocalClock::Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds};
}

} // namespace os
