// Announcements on Windows: Qt 6.4's UI Automation bridge has no notification event, so
// the text reaches a screen reader as the source's description with an alert event, which
// UI Automation readers speak at once (polite and assertive alike).
#include "platform/vcl/Announcement.h"

#include <QAccessible>
#include <QWidget>

namespace vcl {

void SendAnnouncement(QWidget& source, const QString& text, TPoliteness /*politeness*/) {
    source.setAccessibleDescription(text);
    QAccessibleEvent event(&source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace vcl
