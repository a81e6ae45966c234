// The desktop's "open": hands a target (a web address or a file) to the program the
// desktop has chosen for it.
#pragma once

#include <QString>

namespace vcl {

class IShellOpener {
public:
    virtual ~IShellOpener() = default;
    // True when the desktop took the target. Never runs a shell or builds a command line.
    virtual bool Open(const QString& target) = 0;
};

// The system's own "open" (ShellOpener.cpp of each platform): on Linux through
// QDesktopServices, on Windows through ShellExecuteW. A web address goes to the browser, a
// path to the file's program. An empty or unusable target is refused.
class TDesktopShellOpener : public IShellOpener {
public:
    bool Open(const QString& target) override;
};

// The opener in use: the desktop's unless another one is installed.
IShellOpener& ShellOpener();
// Installs an opener that the caller keeps alive; nullptr puts the desktop's back.
// Gives back the one it replaces (nullptr for the desktop's).
IShellOpener* SetShellOpener(IShellOpener* opener);

// The shell's "open" verb on a target, through the opener in use.
bool ShellOpen(const QString& target);

} // namespace vcl
