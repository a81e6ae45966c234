// The desktop's "open" on Linux: QDesktopServices hands the target to the program the
// desktop has chosen for it.
#include "platform/vcl/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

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

} // namespace vcl
