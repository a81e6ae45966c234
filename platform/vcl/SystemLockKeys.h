// The lock keys' reader of the window system the program runs on: XKB on an X display,
// GetKeyState on Windows; one that never guesses elsewhere (Wayland, offscreen).
#pragma once

#include "platform/os/LockKeys.h"

#include <memory>

namespace vcl {

std::unique_ptr<os::ILockKeys> SystemLockKeys();

} // namespace vcl
