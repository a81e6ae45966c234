// Fonts as the stored designs name them.
#pragma once

#include <QFont>
#include <QString>

namespace vcl {

// A font as a stored design names it: a face name and a height, negative for the
// character height in pixels at 96 dpi (the classic way). Windows interface faces map to
// the desktop's sans-serif font, or to a narrower installed one where the desktop's is too
// wide for layouts made for the classic face; -11 gives 8 points.
QFont DesignFont(const QString& name, int height, bool bold = false);

} // namespace vcl
