// The version the program's version block states, for --version.
#pragma once

#include "platform/os/ExecutablePath.h"

#include <QString>
#include <string>

// The FileVersion text of the first translation in the version block of the executable at
// `path`; empty when it has none or the block cannot be read.
QString ProgramVersionText(const std::string& path = os::OwnExecutablePath());
