// Texts measured in terminal cells.
#pragma once

#include <QString>

// Cells the text takes on a terminal: wide characters count two, combining ones none.
int DisplayWidth(const QString& text);
// The text cut to at most `cells` cells: its end is kept and "…" marks what was cut, as
// the end of a path says most.
QString KeepEnd(const QString& text, int cells);
