#include "app/cli/TerminalText.h"

#include <QList>
#include <cwchar>

namespace {

int CellsOf(char32_t c) {
    const int w = ::wcwidth(static_cast<wchar_t>(c));
    return w < 0 ? 1 : w;
}

} // namespace

int DisplayWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        width += CellsOf(c);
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
    while (start > 0 && used + CellsOf(points[start - 1]) <= cells) {
        used += CellsOf(points[--start]);
    }
    return QString(QChar(0x2026)) +
           QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start,
                             points.size() - start);
}
