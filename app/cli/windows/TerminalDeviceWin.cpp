// The Windows console: the C runtime's descriptors over console handles.
#include "app/cli/TerminalDevice.h"
#include "app/cli/TerminalProgress.h"

#include <QChar>
#include <algorithm>
#include <io.h>
#include <windows.h>

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

void WriteToTerminal(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        const int n = _write(fd, bytes.data() + done, chunk);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

int TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info) != 0) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) {
            return columns;
        }
    }
    return 80;
}

// The console has no wcwidth: marks take no cell, East Asian wide and full-width
// characters two (the Unicode East Asian Width ranges W and F), the rest one.
int TerminalCells(char32_t c) {
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format || c == 0) {
        return 0;
    }
    constexpr struct {
        char32_t First, Last;
    } kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},  {0x3041, 0x33FF}, {0x3400, 0x4DBF},
                 {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},  {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
                 {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},  {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
                 {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
    for (const auto& range : kWide) {
        if (c >= range.First && c <= range.Last) {
            return 2;
        }
    }
    return 1;
}
