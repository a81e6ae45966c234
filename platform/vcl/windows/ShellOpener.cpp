// The shell's "open" on Windows: ShellExecuteW with the "open" verb, as the design asks.
#include "platform/vcl/Shell.h"

#include <windows.h>
// The shell's headers need windows.h before them.
#include <shellapi.h>

namespace vcl {

bool TDesktopShellOpener::Open(const QString& target) {
    if (target.trimmed().isEmpty()) {
        return false;
    }
    // Values above 32 mean the shell took the target; anything else is its error code.
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(target.utf16()), nullptr,
                      nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace vcl
