// Whether a window manager looks after the program's windows.
#pragma once

namespace vcl {

// True unless the program runs on a bare X server: without a window manager nothing
// iconifies a window or moves it on request, so the forms do it themselves.
bool WindowManagerRunning();

} // namespace vcl
