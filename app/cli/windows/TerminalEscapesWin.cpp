/*
 * Spells escapes in angle brackets, so literal brackets are escaped even when not hidden: "<"
 * becomes "<U+003C>".
 */
#include "app/cli/TerminalEscapes.h"

bool AppendEscapedPoint(std::string& out, char32_t point, bool hidden) {
    if (!hidden && point != '<' && point != '>') {
        return false;
    }
    out += "<U+";
    AppendHex(out, point, 4, true);
    out += '>';
    return true;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    out += "<x";
    AppendHex(out, byte, 2, true);
    out += '>';
}
