/*
 * Reads a lock key with a single GetKeyState call, so the answer is never nullopt; 0x8001 means
 * locked and held.
 */
#include "platform/vcl/windows/Win32LockKeys.h"

#include <windows.h>

namespace vcl {

std::optional<os::TLockKeyState> TWin32LockKeys::State(os::TLockKey key) {
    const int virtualKey = key == os::TLockKey::CapsLock ? VK_CAPITAL : VK_NUMLOCK;
    const auto state = static_cast<unsigned short>(GetKeyState(virtualKey));
    return os::TLockKeyState{(state & 0x0001u) != 0, (state & 0x8000u) != 0};
}

} // namespace vcl
