// The file list: name order in the user's collation at every look, and the five texts.
#include "app/survey/FileList.h"

#include <QCollator>
#include <gtest/gtest.h>
#include <random>

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);
const QLocale kSweden(QLocale::Swedish, QLocale::Sweden);

void Add(TFileList& list, std::string_view name, std::string_view path = "/f/",
         std::uint64_t size = 0, bool compressed = false, vcl::TDayNumber day = 45000) {
    list.Append(TFileFacts{path, name, day, size, compressed});
}

std::vector<QString> Column(const TFileList& list, int column) {
    std::vector<QString> texts;
    for (int i = 0; i < list.RowCount(); ++i) {
        texts.push_back(list.CellText(i, column));
    }
    return texts;
}

std::vector<QString> Texts(std::initializer_list<const char*> utf8) {
    std::vector<QString> texts;
    for (const char* t : utf8) {
        texts.push_back(QString::fromUtf8(t));
    }
    return texts;
}

TEST(FileList, NamesInTheLocalesOrderCaseSensitive) {
    const std::vector<const char*> names = {"b",      "B",  "Z",  "a", "A",  "\xc3\xa4",
                                            "z",      "_x", "10", "9", "ab", "r\xc3\xa9sum\xc3\xa9",
                                            "resume", "Ab"};
    const struct {
        QLocale Locale;
        std::vector<QString> Expected;
    } cases[] = {
        {kUs, Texts({"_x", "10", "9", "a", "A", "\xc3\xa4", "ab", "Ab", "b", "B", "resume",
                     "r\xc3\xa9sum\xc3\xa9", "z", "Z"})},
        {kGermany, Texts({"_x", "10", "9", "a", "A", "\xc3\xa4", "ab", "Ab", "b", "B", "resume",
                          "r\xc3\xa9sum\xc3\xa9", "z", "Z"})},
        // Swedish sorts the umlaut after z.
        {kSweden, Texts({"_x", "10", "9", "a", "A", "ab", "Ab", "b", "B", "resume",
                         "r\xc3\xa9sum\xc3\xa9", "z", "Z", "\xc3\xa4"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        TFileList list(c.Locale);
        for (const char* name : names) {
            Add(list, name);
        }
        EXPECT_EQ(Column(list, TFileList::colName), c.Expected);
    }
}

TEST(FileList, EqualNamesKeepTheOrderTheyCameInAlsoAcrossLooks) {
    TFileList list(kUs);
    Add(list, "same", "/one/");
    Add(list, "zeta", "/one/");
    EXPECT_EQ(list.RowCount(), 2);
    Add(list, "same", "/two/");
    Add(list, "alpha", "/two/");
    EXPECT_EQ(list.RowCount(), 4);
    Add(list, "same", "/three/");
    EXPECT_EQ(Column(list, TFileList::colName), Texts({"alpha", "same", "same", "same", "zeta"}));
    EXPECT_EQ(Column(list, TFileList::colPath),
              Texts({"/two/", "/one/", "/two/", "/three/", "/one/"}));
}

// Rows added in bursts with looks in between (some bursts larger than a sorting batch) end
// in the same order as when added at once, and every neighbouring pair is in collation
// order (ties in the order they came).
TEST(FileList, SortedAtEveryLookWhateverTheBursts) {
    std::mt19937 random(20240520);
    const char* pieces[] = {"a", "A", "b", "\xc3\xa9", "e", "E", "-", "1", "z", " "};
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) {
            name += pieces[random() % std::size(pieces)];
        }
        names.push_back(name);
    }
    TFileList once(kUs);
    TFileList bursts(kUs);
    std::size_t next = 0;
    for (const std::size_t burst : {1u, 2u, 1u, 100u, 7u, 1u, 5000u, 1u, 4887u}) {
        for (std::size_t k = 0; k < burst; ++k, ++next) {
            Add(bursts, names[next], "/d/" + std::to_string(next) + "/");
        }
        ASSERT_EQ(bursts.RowCount(), static_cast<int>(next));
    }
    ASSERT_EQ(next, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Add(once, names[i], "/d/" + std::to_string(i) + "/");
    }
    EXPECT_EQ(Column(bursts, TFileList::colPath), Column(once, TFileList::colPath));

    QCollator collator(kUs);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (int i = 1; i < bursts.RowCount(); ++i) {
        const int order = collator.compare(bursts.CellText(i - 1, 0), bursts.CellText(i, 0));
        ASSERT_LE(order, 0) << i;
        if (order == 0) {
            ASSERT_LT(bursts.CellText(i - 1, 1).mid(3).chopped(1).toInt(),
                      bursts.CellText(i, 1).mid(3).chopped(1).toInt());
        }
    }
}

TEST(FileList, TextsOfTheFiveColumns) {
    const vcl::TFormatSettings us = vcl::TFormatSettings::FromLocale(kUs);
    const vcl::TFormatSettings de = vcl::TFormatSettings::FromLocale(kGermany);
    const struct {
        std::uint64_t Size;
        const char* Us;
        const char* De;
    } sizes[] = {
        {0, "", ""},
        {1, "1", "1"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {1234567, "1,234,567", "1.234.567"},
        {3'000'000'000ull, "3,000,000,000", "3.000.000.000"},
        {5ull << 30, "5,368,709,120", "5.368.709.120"},
        {18446744073709551615ull, "18,446,744,073,709,551,615", "18.446.744.073.709.551.615"},
    };
    for (const auto& s : sizes) {
        TFileList usList(kUs, us);
        TFileList deList(kGermany, de);
        Add(usList, "f", "/d/", s.Size);
        Add(deList, "f", "/d/", s.Size);
        EXPECT_EQ(usList.CellText(0, TFileList::colSize), s.Us);
        EXPECT_EQ(deList.CellText(0, TFileList::colSize), s.De);
    }

    TFileList list(kUs, us);
    Add(list, "b.txt", "/home/u/", 10, true, vcl::DayNumberFromCivil(2023, 11, 5));
    Add(list, "a.txt", "/srv/data/", 10, false, vcl::DayNumberFromCivil(2023, 11, 5));
    EXPECT_EQ(Column(list, TFileList::colName), Texts({"a.txt", "b.txt"}));
    EXPECT_EQ(Column(list, TFileList::colPath), Texts({"/srv/data/", "/home/u/"}));
    EXPECT_EQ(Column(list, TFileList::colLastAccessed),
              (std::vector<QString>(2, vcl::DateToStr(vcl::DayNumberFromCivil(2023, 11, 5), us))));
    EXPECT_EQ(Column(list, TFileList::colCompressed), Texts({"", "Compressed"}));
    EXPECT_EQ(list.Row(1).FullPath(), "/home/u/b.txt");
    EXPECT_EQ(list.CellText(2, 0), "");
    EXPECT_EQ(list.CellText(0, 5), "");
    EXPECT_THROW(list.Row(2), std::out_of_range);
}

TEST(FileList, NamesThatAreNotUtf8KeepTheirBytes) {
    TFileList list(kUs);
    Add(list, "caf\xe9.txt", "/d\xff/");
    EXPECT_EQ(list.Row(0).FullPath(), "/d\xff/caf\xe9.txt");
    EXPECT_EQ(list.Row(0).NameBytes(), "caf\xe9.txt");
    EXPECT_EQ(list.CellText(0, TFileList::colName), QString::fromUtf8("caf\xef\xbf\xbd.txt"));
}

TEST(FileList, TellsItsViewOnceForABatchOfRows) {
    TFileList list(kUs);
    int resets = 0;
    list.OnReset = [&resets] { ++resets; };
    Add(list, "single");
    EXPECT_EQ(resets, 1);
    {
        TFileList::TUpdate update(list);
        for (int i = 0; i < 100; ++i) {
            Add(list, "many");
        }
        EXPECT_EQ(resets, 1);
    }
    EXPECT_EQ(resets, 2);
    { TFileList::TUpdate nothing(list); }
    EXPECT_EQ(resets, 2);
    list.Clear();
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(list.RowCount(), 0);
    Add(list, "again", "/new/");
    EXPECT_EQ(Column(list, TFileList::colPath), Texts({"/new/"}));
}

} // namespace
