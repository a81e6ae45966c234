/*
 * Spells escapes with a backslash, doubling a literal one so that it cannot be mistaken for an
 * escape.
 */
#include "app/cli/TerminalEscapes.h"

bool AppendEscapedPoint(std::string& out, char32_t point, bool hidden) {
    switch (point) {
    case '\\':
        out += "\\\\";
        return true;
    case '\t':
        out += "\\t";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\r':
        out += "\\r";
        return true;
    default:
        break;
    }
    if (!hidden) {
        return false;
    }
    const bool c0 = point < 0x20 || point == 0x7f;
    out += c0 ? "\\x" : "\\u";
    AppendHex(out, point, c0 ? 2 : 4, false);
    return true;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    out += "\\x";
    AppendHex(out, byte, 2, false);
}
