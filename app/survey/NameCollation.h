// The locale's order of file names, with sort keys that cost a few bytes each.
#pragma once

#include <QLocale>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct UCollator;

// Names are UTF-8 bytes compared as the texts the list shows (a byte that is not UTF-8
// reads as a replacement character), in QCollator's order for the locale: case-sensitive,
// punctuation counted, no numeric mode. QCollator hides its keys in a heap object per
// name; this talks to the same ICU with the same settings and hands out the bare bytes.
// One object serves one thread at a time.
class TNameCollation {
public:
    explicit TNameCollation(const QLocale& locale);
    ~TNameCollation();
    TNameCollation(const TNameCollation&) = delete;
    TNameCollation& operator=(const TNameCollation&) = delete;

    // Less than, equal to or greater than 0 as `a` sorts before, with or after `b`.
    int Compare(QStringView a, QStringView b) const;
    int Compare(std::string_view a, std::string_view b) const;

    // Appends the sort key of `name` to `out`. Two keys compare like their names under
    // CompareKeys.
    void AppendKey(std::string_view name, std::vector<std::uint8_t>& out) const;
    // Bytewise, and a key that is the start of a longer one goes first.
    static int CompareKeys(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                           std::size_t bSize);

private:
    struct TClose {
        void operator()(UCollator* collator) const;
    };
    // None in the C locale, which orders by UTF-16 code units as QCollator does there.
    std::unique_ptr<UCollator, TClose> collator_;
};
