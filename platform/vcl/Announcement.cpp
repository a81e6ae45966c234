/*
 * Hands an announcement to the hook when one is set, even with a null source; otherwise it reaches
 * the platform's sender only past both checks.
 */
#include "platform/vcl/Announcement.h"

#include <QAccessible>

namespace vcl {

std::function<void(QWidget* source, const QString& text, TPoliteness politeness)> AnnounceHook;

void Announce(QWidget* source, const QString& text, TPoliteness politeness) {
    if (AnnounceHook) {
        AnnounceHook(source, text, politeness);
        return;
    }
    if (source == nullptr || !QAccessible::isActive()) {
        return;
    }
    SendAnnouncement(*source, text, politeness);
}

} // namespace vcl
