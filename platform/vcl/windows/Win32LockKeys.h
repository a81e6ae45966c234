// The lock keys' state on Windows, from GetKeyState: the low bit is the toggle, the high
// bit says the key is down. It is the state of the calling thread's input, which is what
// the user-interface thread has seen.
#pragma once

#include "platform/os/LockKeys.h"

namespace vcl {

class TWin32LockKeys : public os::ILockKeys {
public:
    std::optional<os::TLockKeyState> State(os::TLockKey key) override;
};

} // namespace vcl
