#include "platform/vcl/SystemLockKeys.h"

#include "platform/vcl/linux/X11LockKeys.h"

#include <QGuiApplication>

namespace vcl {

// The lock keys can be read only on X11 (XWayland included), and only with a display
// connection.
std::unique_ptr<os::ILockKeys> SystemLockKeys() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (_XDisplay* display = x11->display()) {
                return std::make_unique<TX11LockKeys>(display);
            }
        }
    }
    return std::make_unique<os::TUnknownLockKeys>();
}

} // namespace vcl
