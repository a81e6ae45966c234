#include "app/AppIcon.h"

#include <QString>

// The resources live in a static library, so they are registered by hand (at global
// scope, where the registration function is declared).
static void RegisterResources() {
    Q_INIT_RESOURCE(dormavik);
}

const QIcon& AppIcon() {
    static const QIcon icon = [] {
        RegisterResources();
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            i.addFile(QStringLiteral(":/icons/dormavik-%1.png").arg(size), QSize(size, size));
        }
        return i;
    }();
    return icon;
}
