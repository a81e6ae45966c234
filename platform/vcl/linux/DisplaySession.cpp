/*
 * Tells whether an X display can be reached by opening a connection and closing it at once.
 */
#include "platform/vcl/DisplaySession.h"

#include <X11/Xlib.h>

namespace vcl {

bool DisplayMayBeMissing() {
    return true;
}

bool CanOpenXDisplay(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        return false;
    }
    XCloseDisplay(d);
    return true;
}

} // namespace vcl
