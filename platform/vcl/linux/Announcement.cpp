#include "platform/vcl/Announcement.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <QWidget>

namespace vcl {

void SendAnnouncement(QWidget& source, const QString& text, TPoliteness politeness) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&source);
    // The connection Qt's bridge opened to the accessibility bus, under the name it gave
    // it: the event must come from the bus name the object is known by.
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (iface == nullptr || !bus.isConnected()) {
        return;
    }
    // The bridge's path for an accessible: its id in Qt's cache.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
                         QString::number(QAccessible::uniqueId(iface));
    QDBusMessage event = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    event << QString() << static_cast<int>(politeness) << 0
          << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    bus.send(event);
}

} // namespace vcl
