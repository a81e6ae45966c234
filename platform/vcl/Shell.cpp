/*
 * Sends ShellOpen through one replaceable opener: the installed one if set, else a desktop opener
 * built on ShellOpener's first call and kept from then on.
 */
#include "platform/vcl/Shell.h"

namespace vcl {

namespace {
IShellOpener* installed = nullptr;
} // namespace

IShellOpener& ShellOpener() {
    static TDesktopShellOpener desktop;
    return installed != nullptr ? *installed : desktop;
}

IShellOpener* SetShellOpener(IShellOpener* opener) {
    IShellOpener* previous = installed;
    installed = opener;
    return previous;
}

bool ShellOpen(const QString& target) {
    return ShellOpener().Open(target);
}

} // namespace vcl
