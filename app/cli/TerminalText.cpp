#include "app/cli/TerminalText.h"

#include "app/cli/TerminalDevice.h"

#include <QList>

int DisplayWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        width += TerminalCells(c);
    }
    return width;
}

QString KeepEnd(const QString& text, int cells) {
    if (DisplayWidth(text) <= cells) {
        return text;
    }
    if (cells <= 0) {
        return {};
    }
    const QList<uint> points = text.toUcs4();
    int used = 1; // the ellipsis
    qsizetype start = points.size();
    while (start > 0 && used + TerminalCells(points[start - 1]) <= cells) {
        used += TerminalCells(points[--start]);
    }
    return QString(QChar(0x2026)) +
           QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start,
                             points.size() - start);
}
