#include "platform/os/ExecutablePath.h"

namespace os {

// The kernel's link to the executable: right even when the file was moved or renamed.
std::string OwnExecutablePath() {
    return "/proc/self/exe";
}

} // namespace os
