// Names in ICU's order as the list makes it: the same as QCollator's, pair by pair and as a
// whole list, in several locales, for names of every kind.
#include "app/survey/NameCollation.h"

#include "app/survey/FileList.h"
#include "app/survey/NameSorter.h"

#include <QCollator>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Mixed case, accents (precomposed, combining, combining out of canonical order), digits,
// punctuation, other scripts, controls, bytes that are not UTF-8 (shown as replacement
// characters), and long names.
// clang-format off
const std::vector<std::string> kShortNames = {
    "a", "A", "b", "B", "ab", "Ab", "aB", "AB", "abc", "a b", "a-b", "a_b", "a.b", "a,b", "_a",
    "-a", ".hidden", "~tmp", "#1", "$x", "(1)", "[x]", "{y}", "@home", "10", "9", "010", "1.10",
    "1.9", "v2", "v10", "z", "Z", "zz", "\xc3\xa9", "e", "E", "\xc3\x89", "\xc3\xaa", "\xc3\xab",
    "resume", "r\xc3\xa9sum\xc3\xa9", "R\xc3\xa9sum\xc3\xa9", "resum\xc3\xa9", "cote",
    "cot\xc3\xa9", "c\xc3\xb4te", "c\xc3\xb4t\xc3\xa9", "\xc3\xa4", "\xc3\x84", "a\xcc\x88",
    "a\xcc\x82\xcc\xa3", "a\xcc\xa3\xcc\x82", "\xe1\xba\xad", "\xc3\xa5", "aa", "Aa", "\xc3\xb6",
    "\xc3\xb8", "\xc3\xa6", "\xc5\x93", "\xc3\x9f", "ss", "SS", "\xe1\xba\x9e", "stra\u00dfe",
    "strasse", "Stra\u00dfe", "\xc3\x84pfel", "Apfel", "Zebra", "\xc4\xb1", "\xc4\xb0", "I", "i",
    "\xce\xb1", "\xce\x91", "\xcf\x89", "\xd1\x8f", "\xd0\xaf", "\xd0\xb6",
    "\xe4\xb8\xad\xe6\x96\x87", "\xe6\x97\xa5\xe6\x9c\xac", "\xed\x95\x9c\xea\xb5\xad",
    "\xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa", "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a",
    "\xf0\x9f\x98\x80", "\U0001F600a", "\xee\x80\x80", "\xef\xbf\xbd",
    "\xef\xbd\x86\xef\xbd\x95\xef\xbd\x8c\xef\xbd\x8c", "\xef\xac\x81", "fi", "\xc2\xa0nbsp",
    "tab\there", "new\nline", "\001ctrl", "\xe3\x82\xab", "\xe3\x81\x8b", "\xef\xbd\xb6",
    "\xe3\x82\xab\xe3\x83\xbc", "\xe3\x81\x8b\xe3\x81\x82", "caf\xe9", "caf\xff", "\xff",
    "\xfe\xff", "a\200b", "\xc3", "x\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf",
    "\xf4\x90\x80\x80", "\uFEFFbom", "bom", "Quarterly report 0001234.pdf",
    "quarterly Report 0001234.pdf", "Quarterly report 0001235.pdf", "\u00dcbersicht 2019 v2.tar.gz",
    "Ubersicht 2019 v2.tar.gz",
};
// clang-format on

std::vector<std::string> Names() {
    std::vector<std::string> names = kShortNames;
    // Keys that need more than one byte to say their length.
    names.push_back(std::string(200, 'a') + "b");
    names.push_back(std::string(200, 'a') + "B");
    names.push_back(std::string(199, 'a') + "\xc3\xa1");
    names.push_back(std::string(120, 'Z') + std::string(90, '\xe9'));
    return names;
}

const std::vector<std::string> kNames = Names();

const QLocale kLocales[] = {
    QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::Swedish, QLocale::Sweden),
    QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::Japanese, QLocale::Japan),
    QLocale(QLocale::Turkish, QLocale::Turkey),
    // Locales whose collators differ in settings QCollator leaves alone: upper case first,
    // accents compared from the end.
    QLocale(QLocale::Danish, QLocale::Denmark),
    QLocale(QLocale::French, QLocale::Canada),
    QLocale::c(),
};

QString Text(const std::string& name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

QCollator QtCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

TEST(NameCollation, KeysAndComparesAgreeWithQCollatorOnEveryPair) {
    for (const QLocale& locale : kLocales) {
        SCOPED_TRACE(locale.name().toStdString());
        const QCollator qt = QtCollator(locale);
        const TNameCollation collation(locale);
        std::vector<std::vector<std::uint8_t>> keys;
        for (const std::string& name : kNames) {
            collation.AppendKey(name, keys.emplace_back());
        }
        // A key appended after others is the same as one of its own.
        std::vector<std::uint8_t> all;
        for (const std::string& name : kNames) {
            collation.AppendKey(name, all);
        }
        std::size_t at = 0;
        for (const auto& key : keys) {
            ASSERT_LE(at + key.size(), all.size());
            EXPECT_TRUE(std::equal(key.begin(), key.end(), all.begin() + static_cast<long>(at)));
            at += key.size();
        }
        EXPECT_EQ(at, all.size());

        int ties = 0;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            for (std::size_t j = 0; j < kNames.size(); ++j) {
                const int expected = Sign(qt.compare(Text(kNames[i]), Text(kNames[j])));
                ties += i != j && expected == 0;
                ASSERT_EQ(Sign(collation.Compare(kNames[i], kNames[j])), expected)
                    << kNames[i] << " | " << kNames[j];
                ASSERT_EQ(Sign(TNameCollation::CompareKeys(keys[i].data(), keys[i].size(),
                                                           keys[j].data(), keys[j].size())),
                          expected)
                    << kNames[i] << " | " << kNames[j];
            }
        }
        // Some names only differ in bytes that read the same, so equal keys are tested too.
        EXPECT_GT(ties, 0);
    }
}

TEST(NameCollation, ListOrderIsQCollatorsWithTiesInTheOrderAdded) {
    for (const QLocale& locale : kLocales) {
        SCOPED_TRACE(locale.name().toStdString());
        // Backwards too, so that the order added is not already near the sorted one.
        std::vector<std::string> names = kNames;
        names.insert(names.end(), kNames.rbegin(), kNames.rend());
        const QCollator qt = QtCollator(locale);
        std::vector<std::size_t> expected(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            expected[i] = i;
        }
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            return qt.compare(Text(names[a]), Text(names[b])) < 0;
        });

        TFileList list(locale);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string folder = "/" + std::to_string(i) + "/";
            list.Append(TFileFacts{folder, names[i], 45000, 0, false});
        }
        ASSERT_EQ(list.RowCount(), static_cast<int>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(list.Row(static_cast<int>(i)).PathBytes(),
                      "/" + std::to_string(expected[i]) + "/")
                << "at " << i << ": " << names[expected[i]];
        }
        // Small batches, so the worker's merges of keys decide the order as well.
        TNameSorter sorter(locale, nullptr, 7);
        for (const std::string& name : names) {
            sorter.Add(name);
        }
        const std::vector<std::uint32_t> order = sorter.Take();
        EXPECT_TRUE(std::equal(order.begin(), order.end(), expected.begin(), expected.end()));
    }
}

} // namespace
