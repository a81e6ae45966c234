#include "platform/vcl/WindowManager.h"

#include <QGuiApplication>

// Xlib last: its macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vcl {

namespace {

// The window a compliant window manager names in a root property (and on itself).
::Window SupportingWmWindow(Display* display, ::Window on) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return 0;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ::Window result = 0;
    if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_WINDOW && format == 32 && count == 1) {
            result = *reinterpret_cast<::Window*>(data);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

bool WindowManagerRunning() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return true;
    }
    const ::Window wm = SupportingWmWindow(display, DefaultRootWindow(display));
    if (wm == 0) {
        return false;
    }
    // A stale property from a window manager that has gone names a dead window.
    XSync(display, False);
    auto* previous = XSetErrorHandler(IgnoreErrors);
    const ::Window self = SupportingWmWindow(display, wm);
    XSync(display, False);
    XSetErrorHandler(previous);
    return self == wm;
}

} // namespace vcl
