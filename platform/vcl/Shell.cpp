#include "platform/vcl/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

namespace {
IShellOpener* installed = nullptr;
} // namespace

bool TDesktopShellOpener::Open(const QString& target) {
    if (target.trimmed().isEmpty()) {
        return false;
    }
    // A web address stays one; anything without a scheme is taken as a local file.
    const QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
    if (!url.isValid()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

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
