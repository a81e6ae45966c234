// The running program's own executable, as a path the version-block calls take.
#pragma once

#include <string>

namespace os {

// "/proc/self/exe" on Linux; on Windows the module's file name (GetModuleFileNameW, UTF-8).
// Empty when the system cannot say.
std::string OwnExecutablePath();

} // namespace os
