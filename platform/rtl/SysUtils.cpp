/*
 * Formats dates and numbers from pattern strings, reads numbers back, and converts between day
 * numbers and calendar dates. Locale knowledge is gathered in TFormatSettings: FromLocale takes
 * Qt's patterns and translates them into this code's own token language, and the strftime
 * functions do the same for POSIX patterns. FormatDateTime splits a value into parts and lets
 * appendDateTime walk the pattern, while FormatFloat parses its picture into items and fills them
 * with digits from roundedDigits. The translators and appendDateTime must agree on the tokens and
 * on what needs quoting.
 */
#include "platform/rtl/SysUtils.h"

#include <QStringDecoder>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace vcl {

namespace {

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Lowers ASCII letters and leaves other characters alone, so pattern matching does not depend on
// the locale.
char16_t lower(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u - 'A' + 'a') : u;
}

// Length of the run of the same letter (any case) starting at i.
qsizetype runLength(const QString& s, qsizetype i) {
    // s[i] itself is counted, so the result is at least 1 for a valid i, and loops that advance by
    // it always move on.
    qsizetype j = i + 1;
    while (j < s.size() && lower(s[j]) == lower(s[i])) {
        ++j;
    }
    return j - i;
}

// The first character of a Qt pattern that separates its fields: outside quotes, not a
// letter, not blank, not an invisible direction mark.
QChar firstSeparator(const QString& qtFormat, QChar fallback) {
    bool quoted = false;
    for (QChar c : qtFormat) {
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        // Direction marks are invisible format characters found in some right-to-left patterns;
        // taking one as the separator would hide the real one behind it.
        if (quoted || c.isLetter() || c.isSpace() || c.category() == QChar::Other_Format) {
            continue;
        }
        return c;
    }
    return fallback;
}

// A separator that is a single UTF-16 unit; otherwise the fallback.
QChar singleUnit(const QString& s, QChar fallback) {
    // The separators are single QChar fields, so a longer text or half of a surrogate pair cannot
    // be stored in them.
    return (s.size() == 1 && !s[0].isSurrogate()) ? s[0] : fallback;
}

// Appends text as a literal of the token language.
void appendLiteral(QString& out, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // The token language has no escape inside quotes, so the text is wrapped in the kind of quote
    // it does not contain.
    const QChar quote = text.contains('"') ? QChar('\'') : QChar('"');
    if (text.contains(quote)) {
        // Both kinds of quote inside: quote each character on its own.
        for (QChar c : text) {
            // The recursion ends at once, because a single character can contain just one of the
            // two quotes.
            appendLiteral(out, QString(c));
        }
        return;
    }
    out += quote;
    out += text;
    out += quote;
}

// The sign is not counted in the width: -5 with width 4 gives "-0005".
QString padded(long long v, int width) {
    QString s = QString::number(v < 0 ? -v : v);
    if (s.size() < width) {
        s.prepend(QString(width - s.size(), '0'));
    }
    if (v < 0) {
        s.prepend('-');
    }
    return s;
}

// One moment taken apart for printing. hasTime is false at exact midnight, which lets the "c"
// token leave the time out.
struct TDateTimeParts {
    TCivilDate date;
    int dayOfWeek; // 0 = Sunday
    int hour, minute, second, msec;
    bool hasTime;
};

TDateTimeParts splitDateTime(TDateTime value) {
    // Beyond this the fraction carries no milliseconds and the day no longer fits.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) {
        throw EConvertError(QString("Invalid date/time value: %1").arg(value));
    }
    // The fraction counts away from zero, so -1.25 is day -1 at 06:00, not day -2 at 18:00.
    // Truncating and taking the absolute difference gives exactly that.
    TDayNumber day = static_cast<TDayNumber>(std::trunc(value));
    const double fraction = std::fabs(value - static_cast<double>(day));
    auto ms = static_cast<long long>(std::llround(fraction * 86400000.0));
    // Rounding to milliseconds can reach a full day: 23:59:59.9996 becomes midnight of the next
    // day rather than hour 24.
    if (ms >= 86400000) {
        ms = 0;
        ++day;
    }
    TDateTimeParts p{};
    p.date = CivilFromDayNumber(day);
    // Day 0 gives 6, a Saturday, and day 1 gives 0. Adding 7 keeps the sum positive for days
    // before 0, where % returns a negative remainder: day -1 gives 5.
    p.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    p.hasTime = ms != 0;
    return p;
}

// True when the format (outside quotes) has an AM/PM token, which makes "h" a 12-hour.
bool hasAmPm(const QString& f) {
    // Holds the quote character that is open, or null outside quotes, so that a " inside '...'
    // does not end it.
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (lower(c) == 'a') {
            const QStringView rest = QStringView(f).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
                rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                return true;
            }
        }
    }
    return false;
}

void appendDateTime(QString& out, const QString& f, const TDateTimeParts& p,
                    const TFormatSettings& fs, int depth) {
    // Decided for this pattern alone: a nested format looks for its own AM/PM token, so the two
    // can use different hour counts.
    const bool twelveHour = hasAmPm(f);
    // "c", "ddddd", "dddddd" and "t" pull in other formats from the settings. If one of those
    // contains such a token itself, this limit ends what could otherwise be endless recursion.
    const bool expand = depth < 2;
    // Tells minutes from months for "m". It is set by an hour token and survives separators,
    // quoted text and plain letters, which use continue; another token clears it. In "hh:mm mm"
    // the first "mm" is minutes and the second is the month.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const char16_t lc = lower(c);
        if (c == '"' || c == '\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            // A quote that is never closed runs to the end of the pattern.
            const qsizetype stop = end < 0 ? f.size() : end;
            out += QStringView(f).mid(i + 1, stop - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        if (c == '/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (!isAsciiLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype run = runLength(f, i);
        bool hourToken = false;
        switch (lc) {
        case 'a': {
            const QStringView rest = QStringView(f).mid(i);
            const bool pm = p.hour >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // The letters are copied from the pattern itself, so "AM/PM" prints "PM" and
                // "am/pm" prints "pm". The "ampm" token below uses the locale's words instead.
                out += pm ? rest.mid(3, 2) : rest.mid(0, 2);
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest[2] : rest[0];
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case 'c':
            if (expand) {
                appendDateTime(out, fs.ShortDateFormat, p, fs, depth + 1);
                if (p.hasTime) {
                    out += ' ';
                    appendDateTime(out, fs.LongTimeFormat, p, fs, depth + 1);
                }
            }
            ++i;
            break;
        case 'd': {
            // A run longer than the longest token is split: seven "d" are read as six followed by
            // one. Other tokens cap their run in the same way.
            const qsizetype n = std::min<qsizetype>(run, 6);
            if (n == 1) {
                out += QString::number(p.date.Day);
            } else if (n == 2) {
                out += padded(p.date.Day, 2);
            } else if (n == 3) {
                out += fs.ShortDayNames[static_cast<size_t>(p.dayOfWeek)];
            } else if (n == 4) {
                out += fs.LongDayNames[static_cast<size_t>(p.dayOfWeek)];
            } else if (expand) {
                appendDateTime(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, fs,
                               depth + 1);
            }
            i += n;
            break;
        }
        case 'h': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            int h = p.hour;
            if (twelveHour) {
                // Hours 0 and 12 both print as 12, and 13 prints as 1.
                h %= 12;
                if (h == 0) {
                    h = 12;
                }
            }
            out += n == 1 ? QString::number(h) : padded(h, 2);
            i += n;
            hourToken = true;
            break;
        }
        case 'm': {
            // "mmm" and longer are month names even right after an hour.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(p.minute) : padded(p.minute, 2);
                i += run;
                break;
            }
            const qsizetype n = std::min<qsizetype>(run, 4);
            const auto month = static_cast<size_t>(p.date.Month - 1);
            if (n == 1) {
                out += QString::number(p.date.Month);
            } else if (n == 2) {
                out += padded(p.date.Month, 2);
            } else if (n == 3) {
                out += fs.ShortMonthNames[month];
            } else {
                out += fs.LongMonthNames[month];
            }
            i += n;
            break;
        }
        case 'n': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            out += n == 1 ? QString::number(p.minute) : padded(p.minute, 2);
            i += n;
            break;
        }
        case 's': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            out += n == 1 ? QString::number(p.second) : padded(p.second, 2);
            i += n;
            break;
        }
        case 't': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            if (expand) {
                appendDateTime(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs,
                               depth + 1);
            }
            i += n;
            break;
        }
        case 'y': {
            if (run <= 2) {
                // The sign is dropped for the two-digit year, so 2024 and -2024 both print "24".
                const long long y = p.date.Year < 0 ? -p.date.Year : p.date.Year;
                out += padded(y % 100, 2);
            } else {
                out += padded(p.date.Year, 4);
            }
            i += run;
            break;
        }
        case 'z': {
            const qsizetype n = run >= 3 ? 3 : 1;
            out += n == 1 ? QString::number(p.msec) : padded(p.msec, 3);
            i += n;
            break;
        }
        default:
            out += c;
            ++i;
            continue; // a literal letter does not end the hour's reach
        }
        // Reached by tokens alone, since the branches for literal text jump straight back to the
        // loop.
        afterHour = hourToken;
    }
}

// Digits of |v| rounded half away from zero to `decimals` places: the integer part
// without leading zeros ("" for zero) and exactly `decimals` fraction digits.
void roundedDigits(long double v, int decimals, std::string& intPart, std::string& fracPart) {
    // v must be finite: the printed form of infinity has no "e" for the loop below to stop at.
    // FormatFloat handles infinity and NaN before calling.
    intPart.clear();
    fracPart.clear();
    v = std::fabs(v);
    if (v == std::floor(v) && v < 0x1p64L) {
        // Every integer below 2^64 is exact in long double and in a 64-bit integer, which
        // prints far faster (sizes are formatted once per listed file).
        const auto whole = static_cast<unsigned long long>(v);
        if (whole != 0) {
            // Values below 2^64 have at most 20 digits, so the buffer is large enough.
            char buf[24];
            const auto printed = std::to_chars(buf, buf + sizeof buf, whole);
            intPart.assign(buf, printed.ptr);
        }
        fracPart.assign(static_cast<size_t>(decimals), '0');
        return;
    }
    // 18 significant digits: what long double holds, without the binary noise below.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        // Copies digits and skips the decimal point, whatever character the C locale uses for it.
        if (*p >= '0' && *p <= '9') {
            digits += *p;
        }
    }
    const int pointPos = std::atoi(p + 1) + 1; // digits before the decimal point
    // For 0.05 the exponent is -2 and pointPos is -1, so one zero goes in front of the digits and
    // the fraction starts "05".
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
        // Rounding works on the decimal text and not on the binary value, so a printed 5 rounds
        // up: 0.05 to one place gives 0.1.
        const bool up = fracPart[keep] >= '5';
        fracPart.resize(keep);
        if (up) {
            std::string all = intPart + fracPart;
            size_t k = all.size();
            // Carries through the nines. For 9.99 to one place the digits "99" become "00", the 1
            // put in front makes "100", and the split below gives "10" and "0".
            while (k > 0 && all[k - 1] == '9') {
                all[--k] = '0';
            }
            if (k == 0) {
                all.insert(all.begin(), '1');
            } else {
                ++all[k - 1];
            }
            intPart = all.substr(0, all.size() - keep);
            // The fraction keeps its length, so a carry that adds a digit lands in the integer
            // part.
            fracPart = all.substr(all.size() - keep);
        }
    } else {
        fracPart.append(keep - fracPart.size(), '0');
    }
    // Leading zeros are removed, so a value below 1 has an empty integer part. FormatFloat depends
    // on this when it tests for zero and when it pads.
    const size_t nz = intPart.find_first_not_of('0');
    intPart.erase(0, nz == std::string::npos ? intPart.size() : nz);
}

// One piece of a number picture in the order it is printed. index counts digit placeholders from
// the left, separately for the integer and the fraction side, and text is used by literals.
struct TPictureItem {
    enum Kind { IntDigit, Point, FracDigit, Literal } kind;
    int index = 0;
    QString text;
};

// The counts say how many digits fit the picture and the Min fields how many are printed at least.
// "#,##0.0#" gives intCount 4, intMin 1, fracCount 2, fracMin 1 and grouping.
struct TPicture {
    std::vector<TPictureItem> items;
    int intCount = 0, intMin = 0, fracCount = 0, fracMin = 0;
    bool grouping = false;
    bool hasDigits() const { return intCount + fracCount > 0; }
};

TPicture parsePicture(QStringView section) {
    TPicture pic;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == '"' || c == '\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            pic.items.push_back(
                {TPictureItem::Literal, 0, section.mid(i + 1, stop - i - 1).toString()});
            // The loop's own increment then steps over the closing quote.
            i = stop;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (c == '0') {
                    // The last "0" after the point sets the minimum, so "0.#0" always prints two
                    // decimals.
                    pic.fracMin = pic.fracCount + 1;
                }
                pic.items.push_back({TPictureItem::FracDigit, pic.fracCount++, {}});
            } else {
                if (c == '0' && firstIntZero < 0) {
                    firstIntZero = pic.intCount;
                }
                pic.items.push_back({TPictureItem::IntDigit, pic.intCount++, {}});
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            pic.items.push_back({TPictureItem::Point, 0, {}});
        } else if (c == ',') {
            // A comma turns grouping on wherever it stands before the point and prints nothing
            // itself; after the point it is ignored.
            if (!afterPoint) {
                pic.grouping = true;
            }
        } else {
            // A second "." ends up here too and is printed as it is.
            pic.items.push_back({TPictureItem::Literal, 0, QString(c)});
        }
    }
    // From the first "0" on, places are always printed: "0##" has a minimum of 3, "##0" of 1 and
    // "###" of none.
    pic.intMin = firstIntZero < 0 ? 0 : pic.intCount - firstIntZero;
    return pic;
}

// Sections split at ";" outside quotes.
std::vector<QStringView> splitSections(const QString& picture) {
    // The result has one to three views into picture, which must outlive them. Once two sections
    // are split off, further semicolons belong to the third.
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
            quote = c;
        } else if (c == ';' && out.size() < 2) {
            out.push_back(QStringView(picture).mid(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(QStringView(picture).mid(start));
    return out;
}

QString generalFormat(long double value, const TFormatSettings& fs) {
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

// Filled during static initialization, so a static initializer in another source file may run
// before this one and must not rely on it.
TFormatSettings FormatSettings = TFormatSettings::FromEnvironment();

QLocale QLocaleFromPosixName(const QString& name) {
    // "de_DE.UTF-8@euro" loses first "@euro" and then ".UTF-8", which leaves "de_DE".
    QString base = name.left(name.indexOf('@')); // left(-1) is the whole text
    base = base.left(base.indexOf('.'));
    if (base.isEmpty() || base == u"C" || base == u"POSIX") {
        return QLocale::c();
    }
    return QLocale(base);
}

// Looks for the first punctuation outside the conversions: "%-d.%-m.%Y" gives ".". Letters,
// digits, blanks and invisible direction marks are passed over.
QChar TFormatSettings::StrftimeDateSeparator(const QString& format, QChar fallback) {
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '%') {
            // Skip the conversion: flags, width, modifier and its letter.
            ++i;
            while (i < format.size() && !isAsciiLetter(format[i]) && format[i] != '%') {
                ++i;
            }
            if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) {
                ++i;
            }
            // i is now on the conversion's letter, and the loop's increment moves past it.
            continue;
        }
        if (!c.isLetterOrNumber() && !c.isSpace() && c.category() != QChar::Other_Format) {
            return c;
        }
    }
    return fallback;
}

QString TFormatSettings::TranslateStrftimeFormat(const QString& format, QChar dateSeparator) {
    QString out;
    QString literal;
    // Pending literal text is written in quotes before each token, so the pieces keep their order
    // and adjacent literal characters share one pair of quotes.
    auto token = [&](const QString& t) {
        appendLiteral(out, literal);
        literal.clear();
        out += t;
    };
    const QString& f = format;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c != '%') {
            // The separator becomes "/", which appendDateTime prints as the DateSeparator of the
            // settings: with ".", "%d.%m.%Y" turns into "dd/mm/yyyy".
            if (c == dateSeparator) {
                // Letters, "/", ":" and quotes mean something to appendDateTime and have to be
                // quoted to print as themselves.
                token("/");
            } else if (isAsciiLetter(c) || QStringView(u"/:\"'").contains(c)) {
                literal += c;
            } else {
                // Other punctuation, blanks and non-ASCII text need no quotes.
                token(QString(c));
            }
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool unpadded = false;
        while (j < f.size() && QStringView(u"-_0^#").contains(f[j])) {
            // "-" and "_" both select the short token. The other flags, like the width and the E
            // or O modifier, are read and dropped.
            unpadded = unpadded || f[j] == '-' || f[j] == '_';
            ++j;
        }
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
            ++j;
        }
        if (j < f.size() && (f[j] == 'E' || f[j] == 'O')) {
            ++j;
        }
        // A "%" without its conversion letter at the end of the format is kept as literal text.
        if (j >= f.size()) {
            literal += QStringView(f).mid(i);
            break;
        }
        switch (f[j].unicode()) {
        case 'd':
            token(unpadded ? "d" : "dd");
            break;
        case 'e':
            token("d");
            break;
        case 'm':
            token(unpadded ? "m" : "mm");
            break;
        case 'y':
        case 'Y':
        case 'g':
        case 'G':
            // Two-digit year conversions also become four digits here.
            token("yyyy");
            break;
        case 'b':
        case 'h':
            token("mmm");
            break;
        case 'B':
            token("mmmm");
            break;
        case 'a':
            token("ddd");
            break;
        case 'A':
            token("dddd");
            break;
        case 'D':
            // The shorthand is expanded by a call to this same method, so its slashes become
            // tokens only if "/" is the date separator and quoted literals otherwise.
            token(TranslateStrftimeFormat("%m/%d/%y", dateSeparator));
            break;
        case 'F':
            token(TranslateStrftimeFormat("%Y-%m-%d", dateSeparator));
            break;
        case 'n':
        case 't':
            literal += ' ';
            break;
        case '%':
            literal += '%';
            break;
        default:
            // Times, week and day numbers: not part of a date in the token language.
            break;
        }
        i = j + 1;
    }
    appendLiteral(out, literal);
    return out.trimmed();
}

QString TFormatSettings::TranslateQtFormat(const QString& qtFormat, QChar dateSeparator,
                                           QChar timeSeparator) {
    QString out;
    QString literal; // pending literal text, flushed in quotes before the next token
    auto token = [&](const QString& t) {
        appendLiteral(out, literal);
        literal.clear();
        out += t;
    };
    const QString& f = qtFormat;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == '\'') {
            // Two quotes in a row stand for one quote character outside quoted text as well.
            if (i + 1 < f.size() && f[i + 1] == '\'') {
                literal += '\'';
                i += 2;
                continue;
            }
            // Quoted text; '' inside stands for one quote.
            ++i;
            while (i < f.size()) {
                if (f[i] == '\'') {
                    if (i + 1 < f.size() && f[i + 1] == '\'') {
                        literal += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += f[i++];
            }
            continue;
        }
        if (!isAsciiLetter(c)) {
            // Tested before the time separator. If both are the same character, "/" is used, which
            // prints that same character.
            if (c == dateSeparator) {
                token("/");
            } else if (c == timeSeparator) {
                token(":");
            } else if (c == '/' || c == ':' || c == '"') {
                literal += c;
            } else {
                // Plain punctuation and blanks need no quotes.
                appendLiteral(out, literal);
                literal.clear();
                out += c;
            }
            ++i;
            continue;
        }
        const qsizetype n = runLength(f, i);
        switch (c.unicode()) {
        case 'd':
            token(n == 1 ? "d" : n == 2 ? "dd" : n == 3 ? "ddd" : "dddd");
            break;
        // Qt tells months from minutes by case, "M" and "m". The token language ignores case, so
        // minutes become "n" and cannot be mistaken for the month.
        case 'M':
            token(n == 1 ? "m" : n == 2 ? "mm" : n == 3 ? "mmm" : "mmmm");
            break;
        case 'y':
            token(n <= 2 ? "yy" : "yyyy");
            break;
        case 'h':
        case 'H':
            // Qt's "H" loses its difference from "h" here: whether hours run to 12 or 24 is
            // decided later by hasAmPm, from the "ampm" token.
            token(n == 1 ? "h" : "hh");
            break;
        case 'm':
            token(n == 1 ? "n" : "nn");
            break;
        case 's':
            token(n == 1 ? "s" : "ss");
            break;
        case 'z':
            token(n == 1 ? "z" : "zzz");
            break;
        case 'A':
        case 'a':
        case 'P':
        case 'p':
            // "AP", "ap", "A", "a": the designator. A "P" only follows an "A".
            if (lower(c) == 'a') {
                token("ampm");
                // Takes the "P" of "AP" together with the "A", so that one designator does not
                // give two tokens.
                if (i + n < f.size() && lower(f[i + n]) == 'p') {
                    i += runLength(f, i + n);
                }
            } else {
                literal += QStringView(f).mid(i, n);
            }
            break;
        case 't':
            // Time zone: not part of the token language; dropped with its blank.
            while (out.endsWith(' ') && literal.isEmpty()) {
                out.chop(1);
            }
            break;
        default:
            literal += QStringView(f).mid(i, n);
            break;
        }
        i += n;
    }
    appendLiteral(out, literal);
    return out.trimmed();
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale) {
    TFormatSettings fs;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    // Both separators have to be known before any pattern is translated, because TranslateQtFormat
    // recognizes them by their characters.
    fs.DateSeparator = firstSeparator(shortDate, '/');
    fs.TimeSeparator = firstSeparator(longTime, ':');
    fs.ShortDateFormat = TranslateQtFormat(shortDate, fs.DateSeparator, fs.TimeSeparator);
    fs.LongDateFormat = TranslateQtFormat(locale.dateFormat(QLocale::LongFormat), fs.DateSeparator,
                                          fs.TimeSeparator);
    fs.ShortTimeFormat = TranslateQtFormat(locale.timeFormat(QLocale::ShortFormat),
                                           fs.DateSeparator, fs.TimeSeparator);
    fs.LongTimeFormat = TranslateQtFormat(longTime, fs.DateSeparator, fs.TimeSeparator);

    // A locale without grouping gets none (null); an odd multi-unit one a no-break space.
    const QString group = locale.groupSeparator();
    fs.ThousandSeparator = group.isEmpty() ? QChar() : singleUnit(group, QChar(0x00A0));
    fs.DecimalSeparator =
        singleUnit(locale.decimalPoint(), fs.ThousandSeparator == '.' ? QChar(',') : QChar('.'));
    // With one character for both, a printed number could not be read unambiguously, so the
    // grouping gives way and the decimal separator stays.
    if (fs.ThousandSeparator == fs.DecimalSeparator) {
        fs.ThousandSeparator = QChar(0x00A0);
    }
    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[static_cast<size_t>(m - 1)] = locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames[static_cast<size_t>(m - 1)] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday = 1 .. Sunday = 7
        fs.ShortDayNames[static_cast<size_t>(d)] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[static_cast<size_t>(d)] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

TDayNumber DayNumberFromCivil(long long year, int month, int day) {
    // Days from 1970-01-01 in the proleptic Gregorian calendar, eras of 400 years.
    const long long y = year - (month <= 2 ? 1 : 0);
    // Rounds down for negative years as well: y = -1 gives era -1 and yoe 399, so yoe stays within
    // 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // (153 * m + 2) / 5 gives the days before month m when March is 0. January is m = 10, and 1532
    // / 5 = 306.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369 and doe 135080. Then 4 * 146097 + 135080 is
    // 719468, the offset cancels it, and kUnixEpochDay remains.
    return era * 146097 + doe - 719468 + kUnixEpochDay;
}

// Counts UTC days: second -1 has quotient 0 and remainder -1, so it falls on the day before the
// epoch.
TDayNumber DayNumberFromUnixSeconds(std::int64_t secondsSince1970) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t days = secondsSince1970 / kSecondsPerDay;
    if (secondsSince1970 % kSecondsPerDay < 0) {
        --days; // division truncates towards zero; the day is the earlier one
    }
    return days + kUnixEpochDay;
}

TDateTime DateTimeFromLocal(const os::TLocalDateTime& t) {
    const auto day = static_cast<TDateTime>(DayNumberFromCivil(t.Year, t.Month, t.Day));
    const double fraction =
        (t.Hour * 3600.0 + t.Minute * 60.0 + t.Second + t.Millisecond / 1000.0) / 86400.0;
    // Before day 0 the fraction is counted away from zero as well (see TDateTime).
    return day < 0 ? day - fraction : day + fraction;
}

// The inverse of DayNumberFromCivil, with the same March-based years and 400-year eras of 146097
// days.
TCivilDate CivilFromDayNumber(TDayNumber dayNumber) {
    const long long z = dayNumber - kUnixEpochDay + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes the leap days out of doe before dividing by 365, since otherwise the last days of some
    // years would count towards the next.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March = 0. For doy 306, 1532 / 153 gives 10, which is January; the day is
    // then 306 - 306 + 1 = 1.
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

QString DateToStr(TDayNumber day, const TFormatSettings& fs) {
    TDateTimeParts p{};
    p.date = CivilFromDayNumber(day);
    p.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7);
    QString out;
    // Starts at depth 1 because the short date format is already one expansion. The time fields
    // stay zero and hasTime false.
    appendDateTime(out, fs.ShortDateFormat, p, fs, 1);
    return out;
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
    const TDateTimeParts p = splitDateTime(value);
    QString out;
    // An empty format means "c": the short date, followed by the long time unless it is midnight.
    appendDateTime(out, format.isEmpty() ? QString("c") : format, p, fs, 0);
    return out;
}

// Picks a section by sign, rounds to the places that section has, and then fills its items from
// left to right. Sections are positive, negative and zero; an empty or missing one falls back to
// the first.
QString FormatFloat(const QString& picture, long double value, const TFormatSettings& fs) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (picture.isEmpty()) {
        return generalFormat(value, fs);
    }
    const std::vector<QStringView> sections = splitSections(picture);
    bool negativeSection = false;
    TPicture pic = parsePicture(sections[0]);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pic = parsePicture(sections[1]);
        // This section shows the sign in its own way, for example with brackets, so no "-" is
        // added below.
        negativeSection = true;
    }
    std::string intDigits;
    std::string fracDigits;
    roundedDigits(value, pic.fracCount, intDigits, fracDigits);
    // Tested after rounding: -0.001 with "0.00" counts as zero and prints "0.00" without a minus.
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    if (isZero && sections.size() > 2 && !sections[2].isEmpty()) {
        pic = parsePicture(sections[2]);
        negativeSection = false;
        value = 0;
        // Rounded again because the zero section may have a different number of decimals.
        roundedDigits(0, pic.fracCount, intDigits, fracDigits);
    }

    QString out;
    // A picture of literals alone shows no number and so gets no sign either.
    if (value < 0 && !negativeSection && !isZero && pic.hasDigits()) {
        out += '-';
    }
    // Drops zeros that "#" places do not have to show: 1.50 with "0.0#" prints "1.5".
    while (fracDigits.size() > static_cast<size_t>(pic.fracMin) && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }
    if (intDigits.size() < static_cast<size_t>(pic.intMin)) {
        intDigits.insert(0, static_cast<size_t>(pic.intMin) - intDigits.size(), '0');
    }
    // A null ThousandSeparator means that the locale does not group, whatever the picture says.
    const bool group = pic.grouping && !fs.ThousandSeparator.isNull();
    const auto length = static_cast<qsizetype>(intDigits.size());
    // One integer digit, `pos` places from the right, with its group separator.
    auto putDigit = [&](qsizetype pos) {
        out += QChar(intDigits[static_cast<size_t>(length - 1 - pos)]);
        // The separator follows the digit at places 3, 6 and so on, so it is never printed without
        // a digit before it.
        if (group && pos > 0 && pos % 3 == 0) {
            out += fs.ThousandSeparator;
        }
    };
    // True from the start if the picture has integer places, since those print the integer digits
    // themselves.
    bool intDone = pic.intCount > 0;
    for (const TPictureItem& item : pic.items) {
        switch (item.kind) {
        case TPictureItem::IntDigit: {
            const qsizetype pos = pic.intCount - 1 - item.index;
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
        case TPictureItem::Point:
        case TPictureItem::FracDigit:
            // Without integer places the whole integer part goes in front of the point: ".00"
            // prints 12.5 as "12.50".
            if (!intDone) {
                for (qsizetype k = length - 1; k >= 0; --k) {
                    putDigit(k);
                }
                intDone = true;
            }
            if (item.kind == TPictureItem::Point) {
                // The separator appears only if decimals are left to show, so "0.##" prints 3 as
                // "3".
                if (!fracDigits.empty()) {
                    out += fs.DecimalSeparator;
                }
            } else if (static_cast<size_t>(item.index) < fracDigits.size()) {
                out += QChar(fracDigits[static_cast<size_t>(item.index)]);
            }
            break;
        case TPictureItem::Literal:
            out += item.text;
            break;
        }
    }
    return out;
}

// Takes an optional sign, digits and one decimal separator. Blanks, group separators and exponents
// are refused, and value is left alone on failure.
bool TryStrToFloat(const QString& text, long double& value, const TFormatSettings& fs) {
    std::string number;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const qsizetype bodyStart = i;
    auto digits = [&] {
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            number += static_cast<char>(text[i].unicode());
            ++i;
        }
    };
    digits();
    // ".5" becomes "0.5". The range check below relies on an integer part being there.
    if (number.empty()) {
        number.push_back('0');
    }
    if (i < n && text[i] == fs.DecimalSeparator) {
        ++i;
        // from_chars expects "." in any locale, so the separator of the settings is replaced while
        // copying.
        number += '.';
        digits();
    }
    // Refuses an empty text or a lone sign, as well as anything left over after the number.
    if (i == bodyStart || i != n) {
        return false;
    }
    long double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is refused.
        if (number.find_first_not_of('0') != number.find('.')) {
            return false;
        }
        v = 0;
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    // "-0" gives plain zero, so no negative zero reaches the caller.
    value = v == 0 ? 0.0L : (negative ? -v : v);
    return true;
}

// For callers that treat bad input as an error: it throws EConvertError with the text where
// TryStrToFloat returns false.
long double StrToFloat(const QString& text, const TFormatSettings& fs) {
    long double v = 0;
    if (!TryStrToFloat(text, v, fs)) {
        throw EConvertError(QString("'%1' is not a valid floating point value").arg(text));
    }
    return v;
}

} // namespace vcl
