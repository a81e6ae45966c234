// Texts measured in terminal cells.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Cells the text takes on a terminal: wide characters count two, combining ones none.
int DisplayWidth(const QString& text);
// The text cut to at most `cells` cells: its end is kept and "…" marks what was cut, as
// the end of a path says most.
QString KeepEnd(const QString& text, int cells);

// The code point of the valid UTF-8 sequence at the start of `text` (not empty) and its
// length, or length 0 when it is no such sequence (overlong, a surrogate, cut short, beyond
// U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, char32_t& point);

// A name as it may be shown on a terminal or in a line of a message: every control
// character (C0, DEL), every byte that is not part of valid UTF-8, the C1 controls and the
// characters that turn the direction of text are written as escapes, in the platform's
// spelling (TerminalEscapes.h). Every other character stays, so no name can move the
// cursor, colour the terminal or end a line, and two names that differ are shown
// differently.
std::string QuoteForTerminal(std::string_view bytes);
QString QuoteForTerminal(const QString& text);
