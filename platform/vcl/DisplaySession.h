// Whether the program can count on a desktop to show its windows on: on Linux the session
// may have none (an X server or Wayland is named by the environment, and may be gone); on
// Windows the desktop is always there.
#pragma once

#include <string>

namespace vcl {

// True where a session may lack a display, so the program must look before Qt starts.
bool DisplayMayBeMissing();

// Whether an X server answers at that display name (false where there is no X).
bool CanOpenXDisplay(const std::string& display);

} // namespace vcl
