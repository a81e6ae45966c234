// The lock keys' state read from an X display: XKB's locked modifiers or, for a lock with
// no modifier, its named indicator; the key map tells whether the key is held down.
#pragma once

#include "platform/os/LockKeys.h"

// Xlib's display connection; only pointers to it cross this header.
struct _XDisplay;

namespace vcl {

// Reads the XKB keyboard state of an X display. The display stays the caller's and must
// outlive this object. Without the XKB extension every answer is nullopt.
class TX11LockKeys : public os::ILockKeys {
public:
    explicit TX11LockKeys(_XDisplay* display);
    std::optional<os::TLockKeyState> State(os::TLockKey key) override;

private:
    _XDisplay* display_;
    bool xkb_ = false;
};

} // namespace vcl
