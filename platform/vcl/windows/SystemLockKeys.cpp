#include "platform/vcl/SystemLockKeys.h"

#include "platform/vcl/windows/Win32LockKeys.h"

namespace vcl {

// Whatever Qt draws with (windows, offscreen), the keyboard is the system's.
std::unique_ptr<os::ILockKeys> SystemLockKeys() {
    return std::make_unique<TWin32LockKeys>();
}

} // namespace vcl
