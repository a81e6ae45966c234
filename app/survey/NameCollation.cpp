#include "app/survey/NameCollation.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unicode/ucol.h>

namespace {

std::int32_t IcuLength(std::size_t length) {
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("TNameCollation: name too long");
    }
    return static_cast<std::int32_t>(length);
}

QString Text(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

void TNameCollation::TClose::operator()(UCollator* collator) const {
    ucol_close(collator);
}

TNameCollation::TNameCollation(const QLocale& locale) {
    if (locale.language() == QLocale::C) {
        return;
    }
    // The collator QCollator opens for the locale, with the attributes it sets for a
    // case-sensitive compare that counts punctuation and reads digits one by one. Like
    // QCollator, a collator ICU cannot open leaves the plain code unit order.
    const std::string name = locale.bcp47Name().replace(u'-', u'_').toStdString();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return;
    }
    collator_.reset(collator);
    const struct {
        UColAttribute Attribute;
        UColAttributeValue Value;
    } settings[] = {
        {UCOL_NORMALIZATION_MODE, UCOL_ON},
        {UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH},
        {UCOL_NUMERIC_COLLATION, UCOL_OFF},
        {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
    };
    for (const auto& s : settings) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(collator, s.Attribute, s.Value, &status);
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("TNameCollation: ") + u_errorName(status));
        }
    }
}

TNameCollation::~TNameCollation() = default;

int TNameCollation::Compare(QStringView a, QStringView b) const {
    // QCollator puts an empty text first before it asks ICU.
    if (a.isEmpty()) {
        return b.isEmpty() ? 0 : -1;
    }
    if (b.isEmpty()) {
        return 1;
    }
    if (!collator_) {
        return a.compare(b, Qt::CaseSensitive);
    }
    return static_cast<int>(ucol_strcoll(collator_.get(), a.utf16(), IcuLength(a.size()), b.utf16(),
                                         IcuLength(b.size())));
}

int TNameCollation::Compare(std::string_view a, std::string_view b) const {
    return Compare(QStringView(Text(a)), QStringView(Text(b)));
}

void TNameCollation::AppendKey(std::string_view name, std::vector<std::uint8_t>& out) const {
    const QString decoded = Text(name);
    const QStringView text(decoded);
    const std::size_t at = out.size();
    if (!collator_) {
        // Big-endian code units compare bytewise as the units do.
        out.resize(at + 2 * static_cast<std::size_t>(text.size()));
        std::uint8_t* to = out.data() + at;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            *to++ = static_cast<std::uint8_t>(unit >> 8);
            *to++ = static_cast<std::uint8_t>(unit & 0xff);
        }
        return;
    }
    const std::int32_t length = IcuLength(static_cast<std::size_t>(text.size()));
    // Most keys of Latin names fit; ICU tells the size of those that do not.
    std::size_t room = 16 + 2 * static_cast<std::size_t>(text.size());
    out.resize(at + room);
    std::size_t size = static_cast<std::size_t>(
        ucol_getSortKey(collator_.get(), text.utf16(), length, out.data() + at, IcuLength(room)));
    if (size > room) {
        room = size;
        out.resize(at + room);
        size = static_cast<std::size_t>(ucol_getSortKey(collator_.get(), text.utf16(), length,
                                                        out.data() + at, IcuLength(room)));
    }
    // Without the closing 0 byte: a key never holds another, and lengths are kept anyway.
    out.resize(at + (size > 0 ? size - 1 : 0));
}

int TNameCollation::CompareKeys(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                std::size_t bSize) {
    const std::size_t common = std::min(aSize, bSize);
    if (common > 0) {
        if (const int c = std::memcmp(a, b, common); c != 0) {
            return c;
        }
    }
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}
