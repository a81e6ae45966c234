#include "platform/vcl/DisplaySession.h"

namespace vcl {

// A Windows program always runs on a desktop; DISPLAY and Wayland mean nothing here.
bool DisplayMayBeMissing() {
    return false;
}

bool CanOpenXDisplay(const std::string&) {
    return false;
}

} // namespace vcl
