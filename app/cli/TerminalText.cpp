/*
 * Text is decoded to code points here, then either measured in terminal cells or escaped for
 * display. QuoteForTerminal walks the bytes with DecodeUtf8 and leaves the spelling of escapes to
 * the platform's AppendEscapedPoint and AppendEscapedByte. KeepEnd and DisplayWidth both count
 * with TerminalCells, so a cut text measures as it was cut.
 */
#include "app/cli/TerminalText.h"

#include "app/cli/TerminalDevice.h"
#include "app/cli/TerminalEscapes.h"

#include <QList>

std::size_t DecodeUtf8(std::string_view text, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only points beyond
    // U+10FFFF, so they are refused at once.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1fU;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0fU;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0U) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3fU);
    }
    // The bytes E0 80 AF decode to 0x2f, below the 0x800 that three bytes must reach: an overlong
    // slash, refused.
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
        return 0;
    }
    return length;
}

namespace {

// C1 controls, and the marks and embeddings that reorder the text around them.
bool QuotedPoint(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

void AppendHex(std::string& out, unsigned value, int digits, bool upper) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const char* digitsOf = upper ? kUpper : kLower;
    // Highest digit first; bits above the requested digits are dropped, so the caller picks a
    // count that holds the value.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += digitsOf[(value >> shift) & 0xfU];
    }
}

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
    // "abcdef" in 4 cells: the ellipsis takes one, then f, e and d fit, giving "…def". A two-cell
    // character that would overshoot ends the loop, so the result may be one cell short.
    while (start > 0 && used + TerminalCells(points[start - 1]) <= cells) {
        used += TerminalCells(points[--start]);
    }
    return QString(QChar(0x2026)) +
           QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start,
                             points.size() - start);
}

std::string QuoteForTerminal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(bytes, point);
        if (length == 0) {
            AppendEscapedByte(out, static_cast<unsigned char>(bytes[0]));
            // Only one byte is given up, so a valid sequence right after a broken one is still
            // recognised.
            bytes.remove_prefix(1);
            continue;
        }
        const bool hidden = point < 0x20 || point == 0x7f || QuotedPoint(point);
        if (!AppendEscapedPoint(out, point, hidden)) {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

QString QuoteForTerminal(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return QString::fromStdString(QuoteForTerminal(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}
