// The lock keys on Windows, from the system's key state (GetKeyState): the toggle bit is
// the lock, the high bit the key held down.
#pragma once

#include "platform/os/LockKeys.h"

namespace os {

class TKeyStateLockKeys final : public ILockKeys {
public:
    std::optional<TLockKeyState> State(TLockKey key) override;
};

} // namespace os
