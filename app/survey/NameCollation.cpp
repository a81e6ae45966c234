/*
 * Orders names in two ways meant to agree: Compare works on decoded texts, AppendKey and
 * CompareKeys on bytes that can be kept and compared many times. Both decode UTF-8 the same way
 * and use the one collator opened in the constructor, or plain UTF-16 code units when there is
 * none. An empty name sorts first on either path.
 */
#include "app/survey/NameCollation.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

QString Text(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

TNameCollation::TNameCollation(const QLocale& locale) {
    if (locale.language() != QLocale::C) {
        collator_.reset(Open(locale));
    }
}

TNameCollation::~TNameCollation() = default;

int TNameCollation::Compare(QStringView a, QStringView b) const {
    // QCollator puts an empty text first before it asks the collator.
    if (a.isEmpty()) {
        return b.isEmpty() ? 0 : -1;
    }
    if (b.isEmpty()) {
        return 1;
    }
    if (!collator_) {
        return a.compare(b, Qt::CaseSensitive);
    }
    return Collate(*collator_, a, b);
}

int TNameCollation::Compare(std::string_view a, std::string_view b) const {
    return Compare(QStringView(Text(a)), QStringView(Text(b)));
}

void TNameCollation::AppendKey(std::string_view name, std::vector<std::uint8_t>& out) const {
    const QString decoded = Text(name);
    const QStringView text(decoded);
    // `out` may already hold other bytes; resizing and writing start at `at` and leave those
    // alone.
    const std::size_t at = out.size();
    if (!collator_) {
        // Big-endian code units compare bytewise as the units do.
        out.resize(at + 2 * static_cast<std::size_t>(text.size()));
        std::uint8_t* to = out.data() + at;
        for (const QChar c : text) {
            // U+0041 gives 00 41 and U+0100 gives 01 00, so the high byte decides first.
            const char16_t unit = c.unicode();
            *to++ = static_cast<std::uint8_t>(unit >> 8);
            *to++ = static_cast<std::uint8_t>(unit & 0xff);
        }
        return;
    }
    if (text.isEmpty()) {
        return; // first, as Compare puts it
    }
    // Most keys of Latin names fit; the collator tells the size of those that do not.
    std::size_t room = 16 + 2 * static_cast<std::size_t>(text.size());
    out.resize(at + room);
    std::size_t size = MakeKey(*collator_, text, out.data() + at, room);
    // A text of 5 units gets 26 bytes of room; if its key needs 30, the second call runs with 30.
    // `out.data()` is taken anew because the resize may have moved the buffer.
    if (size > room) {
        room = size;
        out.resize(at + room);
        size = MakeKey(*collator_, text, out.data() + at, room);
    }
    out.resize(at + size);
}

int TNameCollation::CompareKeys(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                std::size_t bSize) {
    const std::size_t common = std::min(aSize, bSize);
    // An empty key may come with a null pointer, which memcmp must not be given even for 0 bytes.
    if (common > 0) {
        if (const int c = std::memcmp(a, b, common); c != 0) {
            return c;
        }
    }
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}
