// The terminal a progress line is drawn on: the platform's calls (TerminalDevice.cpp on
// POSIX, windows/TerminalDeviceWin.cpp on the Windows console).
#pragma once

#include <string>

// Whether `fd` is a terminal.
bool IsTerminal(int fd);
// Writes all of `bytes` to `fd`, giving up quietly when the terminal refuses.
void WriteToTerminal(int fd, const std::string& bytes);
// The cells the character `c` takes on the terminal: 0, 1 or 2.
int TerminalCells(char32_t c);
