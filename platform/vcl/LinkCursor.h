// The pointer over a hyperlink: on Windows cursor 100 of the system's hlp95en.dll when the
// system has that library, else the system's hand; on Linux the desktop's pointing hand.
#pragma once

#include <QCursor>

namespace vcl {

QCursor SystemLinkCursor();

} // namespace vcl
