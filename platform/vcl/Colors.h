// Colours: the classic colour reference, its parts, the named colours and the conversions
// to and from Qt's. Below the system colours and the drawing surface, which both use it.
#pragma once

#include <QColor>
#include <cstdint>

namespace vcl {

// A colour reference in the classic layout 0x00BBGGRR: red in the lowest byte.
using TColor = std::uint32_t;

constexpr TColor RGB(unsigned r, unsigned g, unsigned b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr unsigned GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor& c);

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clSilver = RGB(192, 192, 192);

} // namespace vcl
