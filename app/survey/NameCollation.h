// The locale's order of file names, with sort keys that cost a few bytes each.
#pragma once

#include <QLocale>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Names are UTF-8 bytes compared as the texts the list shows (a byte that is not UTF-8
// reads as a replacement character), in the locale's order: case-sensitive, punctuation
// counted, no numeric mode. The collator is the platform's (NameCollationIcu.cpp: ICU with
// QCollator's settings, whose keys QCollator would hide in a heap object per name;
// windows/NameCollationWin.cpp: the system's own), and hands out bare key bytes.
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
    // The platform's collator for one locale, from the platform's file.
    class TCollator;
    struct TClose {
        void operator()(TCollator* collator) const;
    };
    // nullptr when the platform has no collator for the locale.
    static TCollator* Open(const QLocale& locale);
    // As Compare, for two texts that are not empty.
    static int Collate(const TCollator& collator, QStringView a, QStringView b);
    // Writes the key of `text` (without a closing 0 byte) to `out` when it has `room`
    // bytes; returns its size either way.
    static std::size_t MakeKey(const TCollator& collator, QStringView text, std::uint8_t* out,
                               std::size_t room);

    // None in the C locale, which orders by UTF-16 code units as QCollator does there.
    std::unique_ptr<TCollator, TClose> collator_;
};
