#include "platform/vcl/WindowManager.h"

namespace vcl {

// Windows always manages its windows itself: there is no bare server to stand in for.
bool WindowManagerRunning() {
    return true;
}

} // namespace vcl
