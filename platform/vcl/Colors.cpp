/*
 * Converts between packed colour references and QColor channel by channel; alpha is dropped on the
 * way back, and other colour models become RGB first.
 */
#include "platform/vcl/Colors.h"

namespace vcl {

QColor ColorToQColor(TColor c) {
    return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                  static_cast<int>(GetBValue(c)));
}

TColor QColorToColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return RGB(static_cast<unsigned>(rgb.red()), static_cast<unsigned>(rgb.green()),
               static_cast<unsigned>(rgb.blue()));
}

} // namespace vcl
