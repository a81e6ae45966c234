/*
 * Writes dates and times from format strings made of letter tokens, and translates strftime and Qt
 * formats into that token language. A value is first split into date, weekday and clock parts;
 * AppendDateTime then walks the format and appends the text of each token, calling itself where a
 * token stands for a whole format from the settings. The translators gather plain text and quote
 * it before the next token, so that its letters are not read as tokens later.
 */
#include "platform/rtl/DateTokens.h"

#include "platform/rtl/ConvertError.h"

#include <cmath>

namespace vcl {

namespace {

// Tokens are ASCII letters only; letters of other scripts pass through a format as plain text.
bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

char16_t LowerAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u - 'A' + 'a') : u;
}

// Length of the run of the same letter (any case) starting at i.
qsizetype RunLength(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && LowerAscii(s[j]) == LowerAscii(s[i])) {
        ++j;
    }
    return j - i;
}

// Appends text as a literal of the token language.
void AppendLiteral(QString& out, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    // The language has no escape for a quote inside quotes, so the text is wrapped in the kind it
    // does not contain.
    const QChar quote = text.contains('"') ? QChar('\'') : QChar('"');
    if (text.contains(quote)) {
        // Both kinds of quote inside: quote each character on its own.
        for (QChar c : text) {
            // One character cannot hold both kinds of quote, so this call goes no deeper.
            AppendLiteral(out, QString(c));
        }
        return;
    }
    out += quote;
    out += text;
    out += quote;
}

// The width counts digits without the sign: -5 at width 4 gives -0005. Longer numbers are not cut.
QString Padded(long long v, int width) {
    QString s = QString::number(v < 0 ? -v : v);
    if (s.size() < width) {
        s.prepend(QString(width - s.size(), '0'));
    }
    if (v < 0) {
        s.prepend('-');
    }
    return s;
}

struct DateTimeParts {
    TCivilDate date;
    int dayOfWeek; // 0 = Sunday
    int hour, minute, second, msec;
    bool hasTime;
};

DateTimeParts SplitDateTime(TDateTime value) {
    // Beyond this the fraction carries no milliseconds and the day no longer fits.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) {
        throw EConvertError(QString("Invalid date/time value: %1").arg(value));
    }
    // The day is cut towards zero and the fraction always counts forward from its midnight: -1.25
    // is 06:00 on day -1, not 18:00 on the day before.
    TDayNumber day = static_cast<TDayNumber>(std::trunc(value));
    const double fraction = std::fabs(value - static_cast<double>(day));
    auto ms = static_cast<long long>(std::llround(fraction * 86400000.0));
    // Rounding can reach a full day: 1.999999999 rounds to 86400000 ms and becomes midnight of day
    // 2, which keeps the hour below 24.
    if (ms >= 86400000) {
        ms = 0;
        ++day;
    }
    DateTimeParts p{};
    p.date = CivilFromDayNumber(day);
    // Day 0 gives 6, a Saturday, and day 1 gives 0. The added 7 keeps the result from going
    // negative: day -1 gives 5.
    p.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    p.hasTime = ms != 0;
    return p;
}

// True when the format (outside quotes) has an AM/PM token, which makes "h" a 12-hour.
bool HasAmPm(const QString& f) {
    QChar quote;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // Inside quotes only the same kind of quote ends the text, so a quoted "a/p" is not
        // counted as a token.
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (LowerAscii(c) == 'a') {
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

// FormatDateTime starts at depth 0 and DateToStr at 1. From depth 2 on, the tokens that stand for
// a whole format write nothing, which ends the recursion even when a settings format names itself.
void AppendDateTime(QString& out, const QString& f, const DateTimeParts& p,
                    const TFormatSettings& fs, int depth) {
    // Decided for this format string alone; an expanded settings format looks for its own AM/PM
    // token.
    const bool twelveHour = HasAmPm(f);
    const bool expand = depth < 2;
    // Tells whether the last token was an hour, which turns a following "m" into minutes.
    // Separators, quoted text and other plain characters skip the update at the end of the loop,
    // so in "hh:mm" the colon does not break the link.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const char16_t lc = LowerAscii(c);
        if (c == '"' || c == '\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format as text.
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
        if (!IsAsciiLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype run = RunLength(f, i);
        bool hourToken = false;
        switch (lc) {
        case 'a': {
            const QStringView rest = QStringView(f).mid(i);
            const bool pm = p.hour >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // The letters are copied from the format in its own case: at 15:00 "AM/PM" writes
                // PM and "am/pm" writes pm.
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
                AppendDateTime(out, fs.ShortDateFormat, p, fs, depth + 1);
                // At exactly midnight only the date is written.
                if (p.hasTime) {
                    out += ' ';
                    AppendDateTime(out, fs.LongTimeFormat, p, fs, depth + 1);
                }
            }
            ++i;
            break;
        case 'd': {
            // A longer run is split: seven letters are read as a token of six and then a token of
            // one.
            const qsizetype n = std::min<qsizetype>(run, 6);
            if (n == 1) {
                out += QString::number(p.date.Day);
            } else if (n == 2) {
                out += Padded(p.date.Day, 2);
            } else if (n == 3) {
                out += fs.ShortDayNames[static_cast<size_t>(p.dayOfWeek)];
            } else if (n == 4) {
                out += fs.LongDayNames[static_cast<size_t>(p.dayOfWeek)];
            } else if (expand) {
                AppendDateTime(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, fs,
                               depth + 1);
            }
            i += n;
            break;
        }
        case 'h': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            int h = p.hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 15 shows as 3.
                h %= 12;
                if (h == 0) {
                    h = 12;
                }
            }
            out += n == 1 ? QString::number(h) : Padded(h, 2);
            i += n;
            hourToken = true;
            break;
        }
        case 'm': {
            // Minutes only right after an hour and for one or two letters; "mmm" is a month name
            // even there.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
                i += run;
                break;
            }
            const qsizetype n = std::min<qsizetype>(run, 4);
            // Months count from 1, the name tables from 0.
            const auto month = static_cast<size_t>(p.date.Month - 1);
            if (n == 1) {
                out += QString::number(p.date.Month);
            } else if (n == 2) {
                out += Padded(p.date.Month, 2);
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
            out += n == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
            i += n;
            break;
        }
        case 's': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            out += n == 1 ? QString::number(p.second) : Padded(p.second, 2);
            i += n;
            break;
        }
        case 't': {
            const qsizetype n = std::min<qsizetype>(run, 2);
            if (expand) {
                AppendDateTime(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs,
                               depth + 1);
            }
            i += n;
            break;
        }
        case 'y': {
            if (run <= 2) {
                // The sign is dropped first so that the remainder cannot be negative: 2005 gives
                // 05.
                const long long y = p.date.Year < 0 ? -p.date.Year : p.date.Year;
                out += Padded(y % 100, 2);
            } else {
                out += Padded(p.date.Year, 4);
            }
            i += run;
            break;
        }
        case 'z': {
            // Two letters are taken as two single tokens, so "zz" at 7 ms writes 77.
            const qsizetype n = run >= 3 ? 3 : 1;
            out += n == 1 ? QString::number(p.msec) : Padded(p.msec, 3);
            i += n;
            break;
        }
        default:
            out += c;
            ++i;
            continue; // a literal letter does not end the hour's reach
        }
        afterHour = hourToken;
    }
}

} // namespace

// Returns the first punctuation or symbol that stands outside a conversion: "%d.%m.%Y" gives the
// dot. The fallback is used when there is none.
QChar TFormatSettings::StrftimeDateSeparator(const QString& format, QChar fallback) {
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '%') {
            // Skip the conversion: flags, width, modifier and its letter.
            ++i;
            while (i < format.size() && !IsAsciiLetter(format[i]) && format[i] != '%') {
                ++i;
            }
            if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) {
                ++i;
            }
            // The loop's own increment steps over the conversion's letter.
            continue;
        }
        // Invisible format characters, such as a right-to-left mark, are passed over, or they
        // would be taken for the separator.
        if (!c.isLetterOrNumber() && !c.isSpace() && c.category() != QChar::Other_Format) {
            return c;
        }
    }
    return fallback;
}

// With a dot as the separator, "%d.%m.%Y" becomes "dd/mm/yyyy"; the slash is later written as the
// separator of the settings in use.
QString TFormatSettings::TranslateStrftimeFormat(const QString& format, QChar dateSeparator) {
    QString out;
    QString literal;
    // Pending text has to be flushed before the token is added, or the two would change places.
    auto token = [&](const QString& t) {
        AppendLiteral(out, literal);
        literal.clear();
        out += t;
    };
    const QString& f = format;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c != '%') {
            if (c == dateSeparator) {
                token("/");
            } else if (IsAsciiLetter(c) || QStringView(u"/:\"'").contains(c)) {
                // These characters mean something in the token language, so they wait here to be
                // quoted.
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
            // Both flags drop the leading zero: "%-d" and "%_d" become "d".
            unpadded = unpadded || f[j] == '-' || f[j] == '_';
            ++j;
        }
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
            ++j;
        }
        if (j < f.size() && (f[j] == 'E' || f[j] == 'O')) {
            ++j;
        }
        if (j >= f.size()) {
            // A conversion cut off by the end of the format is kept as text, percent sign
            // included.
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
            // Two-digit years are widened too: "%y" gives four digits.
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
            // The slashes inside follow the same rule: with a dot as the separator they come out
            // quoted, as mm"/"dd"/"yyyy.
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
    AppendLiteral(out, literal);
    // A dropped conversion at either end can leave a blank behind, which is removed here.
    return out.trimmed();
}

// With a dot and a colon as separators, "dd.MM.yyyy HH:mm" becomes "dd/mm/yyyy hh:nn".
QString TFormatSettings::TranslateQtFormat(const QString& qtFormat, QChar dateSeparator,
                                           QChar timeSeparator) {
    QString out;
    QString literal; // pending literal text, flushed in quotes before the next token
    auto token = [&](const QString& t) {
        AppendLiteral(out, literal);
        literal.clear();
        out += t;
    };
    const QString& f = qtFormat;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == '\'') {
            if (i + 1 < f.size() && f[i + 1] == '\'') {
                literal += '\'';
                i += 2;
                continue;
            }
            // Quoted text; '' inside stands for one quote.
            ++i;
            // Without a closing quote the text runs to the end of the format.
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
        if (!IsAsciiLetter(c)) {
            // Tested before the time separator, so a character that serves as both becomes the
            // date token.
            if (c == dateSeparator) {
                token("/");
            } else if (c == timeSeparator) {
                token(":");
            } else if (c == '/' || c == ':' || c == '"') {
                literal += c;
            } else {
                // Plain punctuation and blanks need no quotes.
                AppendLiteral(out, literal);
                literal.clear();
                out += c;
            }
            ++i;
            continue;
        }
        const qsizetype n = RunLength(f, i);
        switch (c.unicode()) {
        case 'd':
            token(n == 1 ? "d" : n == 2 ? "dd" : n == 3 ? "ddd" : "dddd");
            break;
        case 'M':
            token(n == 1 ? "m" : n == 2 ? "mm" : n == 3 ? "mmm" : "mmmm");
            break;
        case 'y':
            token(n <= 2 ? "yy" : "yyyy");
            break;
        case 'h':
        case 'H':
            // Both letters give the same token; an AM/PM token anywhere in the result is what
            // makes it print a 12-hour value.
            token(n == 1 ? "h" : "hh");
            break;
        case 'm':
            // Written as "n", which is always minutes, whereas "m" would depend on an hour
            // standing before it.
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
            if (LowerAscii(c) == 'a') {
                token("ampm");
                if (i + n < f.size() && LowerAscii(f[i + n]) == 'p') {
                    // Steps over the P of "AP", so that the pair gives a single designator.
                    i += RunLength(f, i + n);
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
    AppendLiteral(out, literal);
    return out.trimmed();
}

// The clock parts stay zero, so a time token in the short date format prints midnight. Starting at
// depth 1 leaves room for one further expansion.
QString DateToStr(TDayNumber day, const TFormatSettings& fs) {
    DateTimeParts p{};
    p.date = CivilFromDayNumber(day);
    p.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7);
    QString out;
    AppendDateTime(out, fs.ShortDateFormat, p, fs, 1);
    return out;
}

// Throws EConvertError for a value that is not finite or lies beyond 1e15 in either direction. An
// empty format counts as "c", the short date followed by the time unless that is midnight.
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
    const DateTimeParts p = SplitDateTime(value);
    QString out;
    AppendDateTime(out, format.isEmpty() ? QString("c") : format, p, fs, 0);
    return out;
}

} // namespace vcl
