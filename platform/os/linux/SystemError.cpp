#include "platform/os/SystemError.h"

#include <cerrno>
#include <cstring>

namespace os {

int LastSystemError() {
    return errno;
}

void ClearSystemError() {
    errno = 0;
}

std::string SystemErrorText(int error) {
    // Unlike strerror, safe from any thread.
    if (const char* text = ::strerrordesc_np(error)) {
        return text;
    }
    return "Unknown error " + std::to_string(error);
}

} // namespace os
