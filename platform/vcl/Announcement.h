// Texts told to assistive technology without moving the focus, such as a long action's
// progress: a screen reader reads a polite one after what it is reading, an assertive one
// at once. Announcement.cpp holds the test hook and the checks every platform shares; the
// sending is one implementation per platform (linux/ sends AT-SPI's announcement event from
// the control's accessible, windows/ an alert event).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vcl {

enum class TPoliteness { Polite = 1, Assertive = 2 };

// Announces `text` as coming from `source`; nothing when no assistive technology listens.
void Announce(QWidget* source, const QString& text, TPoliteness politeness);

// The platform's part of Announce, once the hook is empty, source is not null and
// assistive technology listens.
void SendAnnouncement(QWidget& source, const QString& text, TPoliteness politeness);

// Tests hear the announcements instead of assistive technology; empty sends them.
extern std::function<void(QWidget* source, const QString& text, TPoliteness politeness)>
    AnnounceHook;

} // namespace vcl
