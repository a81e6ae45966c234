#include "platform/vcl/LinkCursor.h"

namespace vcl {

// The desktop's cursor theme has the hand; no system library carries another.
QCursor SystemLinkCursor() {
    return QCursor(Qt::PointingHandCursor);
}

} // namespace vcl
