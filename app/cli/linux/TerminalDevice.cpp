/*
 * The POSIX calls behind the progress line: terminal test, full write, width in columns and cells
 * per character.
 */
#include "app/cli/TerminalDevice.h"

#include "app/cli/TerminalProgress.h"

#include <cerrno>
#include <cwchar>
#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

void WriteToTerminal(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the write before any byte went out is no refusal, so the same
        // bytes are tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

int TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

int TerminalCells(char32_t c) {
    const int w = ::wcwidth(static_cast<wchar_t>(c));
    // wcwidth gives -1 for unprintable characters; counting them as one keeps sums from shrinking.
    return w < 0 ? 1 : w;
}
