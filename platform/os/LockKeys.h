// The state of the keyboard's lock keys (Caps Lock, Num Lock), read from the window system
// (the window system's reader is platform/vcl/SystemLockKeys.h).
// A key counts as on while its lock is on or while the key itself is held down.
#pragma once

#include <optional>

namespace os {

enum class TLockKey { CapsLock, NumLock };

struct TLockKeyState {
    bool Locked = false; // the lock is on
    bool Down = false;   // the key is held down right now
};

class ILockKeys {
public:
    virtual ~ILockKeys() = default;
    // The key's state now, or nullopt when the window system cannot tell.
    virtual std::optional<TLockKeyState> State(TLockKey key) = 0;
};

// For window systems whose lock state cannot be read: it never guesses.
class TUnknownLockKeys : public ILockKeys {
public:
    std::optional<TLockKeyState> State(TLockKey) override { return std::nullopt; }
};

} // namespace os
