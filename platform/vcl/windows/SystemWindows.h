// Windows the system makes for the program (the shell's browse dialog): registered here,
// the functions of Windows.h find them by their handle as they find the forms.
#pragma once

#include "platform/vcl/Messages.h"

namespace vcl {

// From now until UnregisterWindow, `hwnd` stands for the system's window `native`.
void RegisterSystemWindow(HWND hwnd, void* native);
// The system's window of a form, a registered widget or a system window; nullptr for none.
void* NativeWindowOf(HWND hwnd);

} // namespace vcl
