/*
 * Reads a lock key's toggle and held-down bits from the calling thread's key state.
 */
#include "platform/os/windows/KeyStateLockKeys.h"

#include <windows.h>

namespace os {

std::optional<TLockKeyState> TKeyStateLockKeys::State(TLockKey key) {
    const SHORT state = GetKeyState(key == TLockKey::CapsLock ? VK_CAPITAL : VK_NUMLOCK);
    return TLockKeyState{(state & 0x0001) != 0, (state & 0x8000) != 0};
}

} // namespace os
