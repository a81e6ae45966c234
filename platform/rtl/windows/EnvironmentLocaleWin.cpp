// The locale of the environment on Windows: the user's settings from the control panel
// (GetLocaleInfoEx for the user's default locale), which may differ from the locale's own
// defaults, so they are read one by one.
#include "platform/rtl/SysUtils.h"

#include <clocale>
#include <windows.h>

namespace vcl {

namespace {

QString LocaleText(LCTYPE type) {
    wchar_t text[128] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128);
    return length > 1 ? QString::fromWCharArray(text, length - 1) : QString();
}

QLocale UserLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) {
        return QLocale::c();
    }
    return QLocale(QString::fromWCharArray(name));
}

QChar SingleUnit(const QString& s, QChar fallback) {
    return (s.size() == 1 && !s[0].isSurrogate()) ? s[0] : fallback;
}

// The system's short-date picture ("M/d/yy") uses Qt's letters; a year of one or two
// digits becomes four, so that no date reads as one of another century.
QString WidenYears(const QString& picture) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
        }
        if (!quoted && c == 'y') {
            qsizetype run = 0;
            while (i + run < picture.size() && picture[i + run] == 'y') {
                ++run;
            }
            out += run <= 2 ? QStringLiteral("yyyy") : picture.mid(i, run);
            i += run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

void LoadFormatSettings() {
    std::setlocale(LC_ALL, "");
    FormatSettings = TFormatSettings::FromEnvironment();
}

QLocale CollationLocale() {
    return UserLocale();
}

TFormatSettings TFormatSettings::FromEnvironment() {
    TFormatSettings fs = FromLocale(UserLocale());
    const QString picture = LocaleText(LOCALE_SSHORTDATE);
    fs.DateSeparator = SingleUnit(LocaleText(LOCALE_SDATE), '/');
    if (!picture.isEmpty()) {
        fs.ShortDateFormat = TranslateQtFormat(WidenYears(picture), fs.DateSeparator, ':');
    }
    // As on Linux: no grouping gives none (null); a multi-unit one a no-break space.
    const QString group = LocaleText(LOCALE_STHOUSAND);
    fs.ThousandSeparator = group.isEmpty() ? QChar() : SingleUnit(group, QChar(0x00A0));
    fs.DecimalSeparator = SingleUnit(LocaleText(LOCALE_SDECIMAL),
                                     fs.ThousandSeparator == '.' ? QChar(',') : QChar('.'));
    if (fs.ThousandSeparator == fs.DecimalSeparator) {
        fs.ThousandSeparator = QChar(0x00A0);
    }
    return fs;
}

} // namespace vcl
