// The name order on Windows: the system's own collation for the locale (CompareStringEx),
// with sort keys from LCMapStringEx that compare bytewise as CompareStringEx compares.
// No flags: the order QCollator gives on Windows, case-sensitive, with the system's "word
// sort" (hyphens and apostrophes weigh less than other punctuation, unlike ICU's order).
#include "app/survey/NameCollation.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD kFlags = 0;

int WinLength(qsizetype length) {
    if (length > std::numeric_limits<int>::max()) {
        throw std::length_error("TNameCollation: name too long");
    }
    return static_cast<int>(length);
}

const wchar_t* Wide(QStringView text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

class TNameCollation::TCollator {
public:
    std::wstring Locale; // "en-US"
};

void TNameCollation::TClose::operator()(TCollator* collator) const {
    delete collator;
}

TNameCollation::TCollator* TNameCollation::Open(const QLocale& locale) {
    const QString name = locale.bcp47Name();
    std::wstring wide(name.size(), L'\0');
    name.toWCharArray(wide.data());
    // A locale the system does not know keeps the code unit order, as ICU's absence does.
    if (IsValidLocaleName(wide.c_str()) == 0) {
        return nullptr;
    }
    return new TCollator{std::move(wide)};
}

int TNameCollation::Collate(const TCollator& collator, QStringView a, QStringView b) {
    const int result =
        CompareStringEx(collator.Locale.c_str(), kFlags, Wide(a), WinLength(a.size()), Wide(b),
                        WinLength(b.size()), nullptr, nullptr, 0);
    if (result == 0) {
        throw std::runtime_error("TNameCollation: CompareStringEx failed, error " +
                                 std::to_string(GetLastError()));
    }
    return result - CSTR_EQUAL;
}

std::size_t TNameCollation::MakeKey(const TCollator& collator, QStringView text, std::uint8_t* out,
                                    std::size_t room) {
    const int length = WinLength(text.size());
    // The key is bytes; the call's output type is a wide-character pointer only by name.
    // Its size counts the closing 0 byte.
    const int written = LCMapStringEx(collator.Locale.c_str(), LCMAP_SORTKEY | kFlags, Wide(text),
                                      length, reinterpret_cast<LPWSTR>(out),
                                      WinLength(static_cast<qsizetype>(room)), nullptr, nullptr, 0);
    if (written > 0) {
        return static_cast<std::size_t>(written) - 1;
    }
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int size = LCMapStringEx(collator.Locale.c_str(), LCMAP_SORTKEY | kFlags, Wide(text),
                                       length, nullptr, 0, nullptr, nullptr, 0);
        if (size > 0) {
            return static_cast<std::size_t>(size);
        }
    }
    throw std::runtime_error("TNameCollation: LCMapStringEx failed, error " +
                             std::to_string(GetLastError()));
}
