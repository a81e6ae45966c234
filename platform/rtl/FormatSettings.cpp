#include "platform/rtl/FormatSettings.h"

namespace vcl {

namespace {

// The first character of a Qt pattern that separates its fields: outside quotes, not a
// letter, not blank, not an invisible direction mark.
QChar FirstSeparator(const QString& qtFormat, QChar fallback) {
    bool quoted = false;
    for (QChar c : qtFormat) {
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter() || c.isSpace() || c.category() == QChar::Other_Format) {
            continue;
        }
        return c;
    }
    return fallback;
}

// A separator that is a single UTF-16 unit; otherwise the fallback.
QChar SingleUnit(const QString& s, QChar fallback) {
    return (s.size() == 1 && !s[0].isSurrogate()) ? s[0] : fallback;
}

} // namespace

TFormatSettings FormatSettings = TFormatSettings::FromEnvironment();

QLocale QLocaleFromPosixName(const QString& name) {
    QString base = name.left(name.indexOf('@')); // left(-1) is the whole text
    base = base.left(base.indexOf('.'));
    if (base.isEmpty() || base == u"C" || base == u"POSIX") {
        return QLocale::c();
    }
    return QLocale(base);
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale) {
    TFormatSettings fs;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    fs.DateSeparator = FirstSeparator(shortDate, '/');
    fs.TimeSeparator = FirstSeparator(longTime, ':');
    fs.ShortDateFormat = TranslateQtFormat(shortDate, fs.DateSeparator, fs.TimeSeparator);
    fs.LongDateFormat = TranslateQtFormat(locale.dateFormat(QLocale::LongFormat), fs.DateSeparator,
                                          fs.TimeSeparator);
    fs.ShortTimeFormat = TranslateQtFormat(locale.timeFormat(QLocale::ShortFormat),
                                           fs.DateSeparator, fs.TimeSeparator);
    fs.LongTimeFormat = TranslateQtFormat(longTime, fs.DateSeparator, fs.TimeSeparator);

    // A locale without grouping gets none (null); an odd multi-unit one a no-break space.
    const QString group = locale.groupSeparator();
    fs.ThousandSeparator = group.isEmpty() ? QChar() : SingleUnit(group, QChar(0x00A0));
    fs.DecimalSeparator =
        SingleUnit(locale.decimalPoint(), fs.ThousandSeparator == '.' ? QChar(',') : QChar('.'));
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

} // namespace vcl
