// The locale of the environment on Linux: the C library's, as setlocale(LC_ALL, "") takes it.
#include "platform/rtl/SysUtils.h"

#include <QStringDecoder>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <new>

namespace vcl {

namespace {

// A separator that is a single UTF-16 unit; otherwise the fallback.
QChar SingleUnit(const QString& s, QChar fallback) {
    return (s.size() == 1 && !s[0].isSurrogate()) ? s[0] : fallback;
}

// The environment's locale of the C library, all categories, as setlocale(LC_ALL, "")
// would choose it, without changing the program's global locale.
class LibcLocale {
public:
    LibcLocale() {
        locale_ = newlocale(LC_ALL_MASK, "", locale_t{});
        if (locale_ == locale_t{}) {
            locale_ = newlocale(LC_ALL_MASK, "C", locale_t{});
        }
        if (locale_ == locale_t{}) {
            throw std::bad_alloc();
        }
    }
    ~LibcLocale() { freelocale(locale_); }
    LibcLocale(const LibcLocale&) = delete;
    LibcLocale& operator=(const LibcLocale&) = delete;

    // An item of the locale's data in its own character set.
    QString Item(nl_item item) const {
        const char* text = nl_langinfo_l(item, locale_);
        const QByteArray bytes(text != nullptr ? text : "");
        const char* codeset = nl_langinfo_l(CODESET, locale_);
        QStringDecoder decoder(codeset != nullptr ? codeset : "UTF-8");
        if (!decoder.isValid()) {
            return QString::fromLatin1(bytes);
        }
        QString out = decoder.decode(bytes);
        return decoder.hasError() ? QString::fromLatin1(bytes) : out;
    }
    QString Name(int category) const {
        return QString::fromLatin1(nl_langinfo_l(NL_LOCALE_NAME(category), locale_));
    }

private:
    locale_t locale_;
};

} // namespace

void LoadFormatSettings() {
    std::setlocale(LC_ALL, "");
    FormatSettings = TFormatSettings::FromEnvironment();
}

QLocale CollationLocale() {
    return QLocaleFromPosixName(LibcLocale().Name(LC_COLLATE));
}

TFormatSettings TFormatSettings::FromEnvironment() {
    const LibcLocale locale;
    TFormatSettings fs = FromLocale(QLocaleFromPosixName(locale.Name(LC_TIME)));
    const QString dateFormat = locale.Item(D_FMT);
    fs.DateSeparator = StrftimeDateSeparator(dateFormat, '/');
    fs.ShortDateFormat = TranslateStrftimeFormat(dateFormat, fs.DateSeparator);

    // As FromLocale: no grouping gives none (null); an odd multi-unit one a no-break space.
    const QString group = locale.Item(THOUSEP);
    fs.ThousandSeparator = group.isEmpty() ? QChar() : SingleUnit(group, QChar(0x00A0));
    fs.DecimalSeparator =
        SingleUnit(locale.Item(RADIXCHAR), fs.ThousandSeparator == '.' ? QChar(',') : QChar('.'));
    if (fs.ThousandSeparator == fs.DecimalSeparator) {
        fs.ThousandSeparator = QChar(0x00A0);
    }
    return fs;
}

} // namespace vcl
