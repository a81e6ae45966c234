// The program's windows by handle: which one is active, where one is, moving and sizing
// one. Forms are found as message targets; other windows (an open browse dialog) make
// themselves known here while they exist. The SWP_ flags are with the messages.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

class QWidget;

namespace vcl {

// A top-level window that is no form: from now until UnregisterWindow, `hwnd` stands
// for `widget` in the functions below. The widget stays the caller's.
void RegisterWindow(HWND hwnd, QWidget* widget);
void UnregisterWindow(HWND hwnd) noexcept;

// The program's window that is active: a form or a registered window; nullptr when none
// of them is.
HWND GetForegroundWindow();
// The window's outer rectangle in screen coordinates.
bool GetWindowRect(HWND hwnd, TRect* rect);
// Moves and sizes a window; insertAfter is not used (only the top of the Z order is known).
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);

} // namespace vcl
