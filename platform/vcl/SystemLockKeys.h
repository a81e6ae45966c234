// The lock keys of the window system the program runs on, for the status bar's indicators.
// One implementation per platform (platform/vcl/linux/ reads them from the X display).
#pragma once

#include "platform/os/LockKeys.h"

#include <memory>

namespace vcl {

// A reader of the lock keys; one that never guesses (os::TUnknownLockKeys) where the
// window system cannot tell, e.g. on a platform without a display connection. Needs the
// QGuiApplication, which must outlive the reader.
std::unique_ptr<os::ILockKeys> SystemLockKeys();

} // namespace vcl
