// How QuoteForTerminal spells what it does not show as it is, one spelling per platform,
// each unambiguous there.
//   Linux: a backslash starts every escape and is itself written "\\"; a tab "\t", a
//     newline "\n", a carriage return "\r", other C0 controls, DEL and bytes that are not
//     UTF-8 "\xHH", the C1 controls and direction marks "\uHHHH".
//   Windows: the backslash is the path separator and stays as typed; an escape is
//     "<U+HHHH>" for a character and "<xHH>" for a byte that is not UTF-8 (an unpaired
//     surrogate's WTF-8 bytes), and "<" and ">" themselves are escaped, which no Windows
//     name can hold, so no path can look like an escape.
#pragma once

#include <string>

// Appends the escape of `point` and returns true, or returns false when it is shown as it
// is. `hidden`: a control, a C1 control or a mark that turns the direction of text.
bool AppendEscapedPoint(std::string& out, char32_t point, bool hidden);
// Appends the escape of a byte that is not part of valid UTF-8.
void AppendEscapedByte(std::string& out, unsigned char byte);

// `value` as `digits` hexadecimal digits.
void AppendHex(std::string& out, unsigned value, int digits, bool upper);
