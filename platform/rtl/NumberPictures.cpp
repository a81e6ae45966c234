/*
 * Formats a real by a number picture such as "#,##0.00;(#,##0.00)". FormatFloat splits the picture
 * into sections, parses the one that fits the value into a list of items, has the value rounded to
 * strings of decimal digits, and then walks the items to put out digits, separators and literals.
 * The section must be parsed before rounding because it sets the number of decimals, while the
 * choice of the zero section has to wait for the rounded digits. NaN, infinities and an empty
 * picture are answered before any of this.
 */
#include "platform/rtl/NumberPictures.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace vcl {

namespace {

// Digits of |v| rounded half away from zero to `decimals` places: the integer part
// without leading zeros ("" for zero) and exactly `decimals` fraction digits.
void RoundedDigits(long double v, int decimals, std::string& intPart, std::string& fracPart) {
    intPart.clear();
    fracPart.clear();
    v = std::fabs(v);
    if (v == std::floor(v) && v < 0x1p64L) {
        // Every integer below 2^64 is exact in long double and in a 64-bit integer, which
        // prints far faster (sizes are formatted once per listed file).
        const auto whole = static_cast<unsigned long long>(v);
        if (whole != 0) {
            char buf[24];
            const auto printed = std::to_chars(buf, buf + sizeof buf, whole);
            intPart.assign(buf, printed.ptr);
        }
        fracPart.assign(static_cast<size_t>(decimals), '0');
        return;
    }
    // 18 significant digits: what long double holds, without the binary noise below.
    char buf[64];
    // The value must be finite here: the loop below stops only at the "e" of the exponent, which
    // "inf" and "nan" lack. Only digits are kept, so the C locale's decimal point does not matter.
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits += *p;
        }
    }
    // 1234.5 prints with e+03, so four digits are whole; 0.05 prints with e-02, giving -1, so one
    // zero goes before the digits of the fraction.
    const int pointPos = std::atoi(p + 1) + 1; // digits before the decimal point
    if (pointPos <= 0) {
        fracPart.assign(static_cast<size_t>(-pointPos), '0');
        fracPart += digits;
    } else if (static_cast<size_t>(pointPos) >= digits.size()) {
        intPart = digits;
        intPart.append(static_cast<size_t>(pointPos) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<size_t>(pointPos));
        fracPart = digits.substr(static_cast<size_t>(pointPos));
    }
    const auto keep = static_cast<size_t>(decimals);
    if (fracPart.size() > keep) {
        // The first dropped digit alone decides, since the sign was removed above: 2.5 to no
        // decimals gives 3, and -2.5 gives the digits of 3 too.
        const bool up = fracPart[keep] >= '5';
        fracPart.resize(keep);
        if (up) {
            std::string all = intPart + fracPart;
            size_t k = all.size();
            // Carries through trailing nines across both parts at once. 9.96 to one decimal has
            // "99" left, which turns into "00" and then "100", cut again into "10" and "0".
            while (k > 0 && all[k - 1] == '9') {
                all[--k] = '0';
            }
            if (k == 0) {
                all.insert(all.begin(), '1');
            } else {
                ++all[k - 1];
            }
            intPart = all.substr(0, all.size() - keep);
            fracPart = all.substr(all.size() - keep);
        }
    } else {
        fracPart.append(keep - fracPart.size(), '0');
    }
    const size_t nz = intPart.find_first_not_of('0');
    intPart.erase(0, nz == std::string::npos ? intPart.size() : nz);
}

// One element of a parsed section, in output order. For digits, index counts the placeholders of
// the same part from the left, starting at 0.
struct PictureItem {
    enum Kind { IntDigit, Point, FracDigit, Literal } kind;
    int index = 0;
    QString text;
};

// A parsed section. The counts are placeholders on each side of the point, the minimums how many
// digits must appear there even when they are zeros: "#,##0.0#" has intCount 4, intMin 1,
// fracCount 2 and fracMin 1.
struct Picture {
    std::vector<PictureItem> items;
    int intCount = 0, intMin = 0, fracCount = 0, fracMin = 0;
    bool grouping = false;
    bool hasDigits() const { return intCount + fracCount > 0; }
};

// Quotes are handled first, so placeholders inside them stay text; a quote left open runs to the
// end of the section. A comma before the point switches grouping on wherever it stands and is
// itself not printed; a second point is a literal.
Picture ParsePicture(QStringView section) {
    Picture pic;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == '"' || c == '\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            pic.items.push_back(
                {PictureItem::Literal, 0, section.mid(i + 1, stop - i - 1).toString()});
            i = stop;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (c == '0') {
                    // The last "0" wins, so "0.0#0" demands three decimals.
                    pic.fracMin = pic.fracCount + 1;
                }
                pic.items.push_back({PictureItem::FracDigit, pic.fracCount++, {}});
            } else {
                if (c == '0' && firstIntZero < 0) {
                    firstIntZero = pic.intCount;
                }
                pic.items.push_back({PictureItem::IntDigit, pic.intCount++, {}});
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            pic.items.push_back({PictureItem::Point, 0, {}});
        } else if (c == ',') {
            if (!afterPoint) {
                pic.grouping = true;
            }
        } else {
            pic.items.push_back({PictureItem::Literal, 0, QString(c)});
        }
    }
    // Each place from the first "0" to the point is mandatory: "#0##" gives 3.
    pic.intMin = firstIntZero < 0 ? 0 : pic.intCount - firstIntZero;
    return pic;
}

// Sections split at ";" outside quotes.
std::vector<QStringView> SplitSections(const QString& picture) {
    std::vector<QStringView> out;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == '"' || c == '\'') {
            // Once two sections are split off, a further ";" stays in the third as text. The views
            // point into the picture, which has to outlive them.
            quote = c;
        } else if (c == ';' && out.size() < 2) {
            out.push_back(QStringView(picture).mid(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(QStringView(picture).mid(start));
    return out;
}

// Up to 15 significant digits, with an exponent where printf's %g chooses one.
QString GeneralFormat(long double value, const TFormatSettings& fs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15Lg", value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf('e');
    if (e >= 0) {
        // 1.5e+20 -> 1.5E+20, exponent without leading zeros
        QString exp = s.mid(e + 2);
        while (exp.size() > 1 && exp.startsWith('0')) {
            exp.remove(0, 1);
        }
        s = s.left(e) + 'E' + s[e + 1] + exp;
    }
    s.replace('.', fs.DecimalSeparator);
    return s;
}

} // namespace

QString FormatFloat(const QString& picture, long double value, const TFormatSettings& fs) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (picture.isEmpty()) {
        return GeneralFormat(value, fs);
    }
    const std::vector<QStringView> sections = SplitSections(picture);
    bool negativeSection = false;
    Picture pic = ParsePicture(sections[0]);
    // An empty second section leaves negative values to the first one, with a minus sign. A
    // section of their own has to show the sign itself, as with parentheses.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pic = ParsePicture(sections[1]);
        negativeSection = true;
    }
    std::string intDigits;
    std::string fracDigits;
    RoundedDigits(value, pic.fracCount, intDigits, fracDigits);
    // Judged on the rounded digits, so -0.004 under "0.00" counts as zero and comes out as "0.00"
    // without a minus.
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    if (isZero && sections.size() > 2 && !sections[2].isEmpty()) {
        pic = ParsePicture(sections[2]);
        negativeSection = false;
        value = 0;
        // The zero section may have a different number of decimals, so the digits are made anew.
        RoundedDigits(0, pic.fracCount, intDigits, fracDigits);
    }

    QString out;
    if (value < 0 && !negativeSection && !isZero && pic.hasDigits()) {
        out += '-';
    }
    // Drops the zeros that only "#" places would show: 1.5 under "0.0##" has "500" and keeps "5".
    while (fracDigits.size() > static_cast<size_t>(pic.fracMin) && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }
    if (intDigits.size() < static_cast<size_t>(pic.intMin)) {
        intDigits.insert(0, static_cast<size_t>(pic.intMin) - intDigits.size(), '0');
    }
    const bool group = pic.grouping && !fs.ThousandSeparator.isNull();
    const auto length = static_cast<qsizetype>(intDigits.size());
    // One integer digit, `pos` places from the right, with its group separator.
    auto putDigit = [&](qsizetype pos) {
        out += QChar(intDigits[static_cast<size_t>(length - 1 - pos)]);
        // Positions count from the right, so a separator follows the digits at 3, 6 and so on:
        // 1234567 becomes 1,234,567.
        if (group && pos > 0 && pos % 3 == 0) {
            out += fs.ThousandSeparator;
        }
    };
    // Without whole-number placeholders, as in ".00", the whole digits are put out ahead of the
    // point instead: 12.5 gives "12.50".
    bool intDone = pic.intCount > 0;
    for (const PictureItem& item : pic.items) {
        switch (item.kind) {
        case PictureItem::IntDigit: {
            const qsizetype pos = pic.intCount - 1 - item.index;
            // Later placeholders take one digit each, so literals between them keep their place:
            // 12345678 under "000-0000" gives "1234-5678". Places beyond the number's length stay
            // empty.
            if (item.index == 0) {
                // The first placeholder takes every digit the picture has no room for.
                for (qsizetype k = length - 1; k >= pos; --k) {
                    putDigit(k);
                }
            } else if (length > pos) {
                putDigit(pos);
            }
            break;
        }
        case PictureItem::Point:
        case PictureItem::FracDigit:
            if (!intDone) {
                for (qsizetype k = length - 1; k >= 0; --k) {
                    putDigit(k);
                }
                intDone = true;
            }
            if (item.kind == PictureItem::Point) {
                // No separator is left dangling when the fraction was trimmed away: 3 under "0.##"
                // is "3".
                if (!fracDigits.empty()) {
                    out += fs.DecimalSeparator;
                }
            } else if (static_cast<size_t>(item.index) < fracDigits.size()) {
                out += QChar(fracDigits[static_cast<size_t>(item.index)]);
            }
            break;
        case PictureItem::Literal:
            out += item.text;
            break;
        }
    }
    return out;
}

} // namespace vcl
