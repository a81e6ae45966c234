// The state of the keyboard's lock keys (Caps Lock, Num Lock), read from the window system.
// A key counts as on while its lock is on or while the key itself is held down.
#pragma once

#include <memory>
#include <optional>

// Xlib's display connection; only pointers to it cross this header.
struct _XDisplay;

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

// Reads the XKB keyboard state of an X display. The display stays the caller's and must
// outlive this object. Without the XKB extension every answer is nullopt.
class TX11LockKeys : public ILockKeys {
public:
    explicit TX11LockKeys(_XDisplay* display);
    std::optional<TLockKeyState> State(TLockKey key) override;

private:
    _XDisplay* display_;
    bool xkb_ = false;
};

// For window systems whose lock state cannot be read: it never guesses.
class TUnknownLockKeys : public ILockKeys {
public:
    std::optional<TLockKeyState> State(TLockKey) override { return std::nullopt; }
};

} // namespace os
