// The name order on Linux: ICU, opened and set as QCollator opens and sets it.
#include "app/survey/NameCollation.h"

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

} // namespace

class TNameCollation::TCollator {
public:
    UCollator* Icu = nullptr;
};

void TNameCollation::TClose::operator()(TCollator* collator) const {
    ucol_close(collator->Icu);
    delete collator;
}

TNameCollation::TCollator* TNameCollation::Open(const QLocale& locale) {
    // The collator QCollator opens for the locale, with the attributes it sets for a
    // case-sensitive compare that counts punctuation and reads digits one by one. Like
    // QCollator, a collator ICU cannot open leaves the plain code unit order.
    const std::string name = locale.bcp47Name().replace(u'-', u'_').toStdString();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* icu = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        ucol_close(icu);
        return nullptr;
    }
    std::unique_ptr<TCollator, TClose> collator(new TCollator{icu});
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
        ucol_setAttribute(icu, s.Attribute, s.Value, &status);
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("TNameCollation: ") + u_errorName(status));
        }
    }
    return collator.release();
}

int TNameCollation::Collate(const TCollator& collator, QStringView a, QStringView b) {
    return static_cast<int>(
        ucol_strcoll(collator.Icu, a.utf16(), IcuLength(a.size()), b.utf16(), IcuLength(b.size())));
}

std::size_t TNameCollation::MakeKey(const TCollator& collator, QStringView text, std::uint8_t* out,
                                    std::size_t room) {
    const std::size_t size = static_cast<std::size_t>(
        ucol_getSortKey(collator.Icu, text.utf16(),
                        IcuLength(static_cast<std::size_t>(text.size())), out, IcuLength(room)));
    // Without the closing 0 byte: a key never holds another, and lengths are kept anyway.
    // A key that did not fit asks for its whole size, the 0 byte included.
    if (size == 0) {
        return 0;
    }
    return size <= room ? size - 1 : size;
}
