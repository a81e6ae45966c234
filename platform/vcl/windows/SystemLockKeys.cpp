#include "platform/vcl/SystemLockKeys.h"

#include "platform/os/windows/KeyStateLockKeys.h"

namespace vcl {

// Whatever Qt draws with (windows, offscreen), the keyboard's state is the system's.
std::unique_ptr<os::ILockKeys> SystemLockKeys() {
    return std::make_unique<os::TKeyStateLockKeys>();
}

} // namespace vcl
