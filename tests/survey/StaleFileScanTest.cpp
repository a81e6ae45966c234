// The walk and the age test, over real trees and, for attribute bits Linux never reports,
// over a file system in memory.
#include "app/survey/StaleFileScan.h"

#include "app/survey/FileList.h"
#include "app/survey/WorkPool.h"
#include "platform/os/LocalFileSystem.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using os::faArchive;
using os::faCompressed;
using os::faDirectory;
using os::faHidden;
using os::faReadOnly;
using os::faSysFile;
using os::faVolumeID;
using vcl::DayNumberFromCivil;

// Owned copies of what the scan reports for one file. Path is the folder with its trailing slash,
// so Full() can join it to Name without adding one.
struct ListedFile {
    std::string Path;
    std::string Name;
    vcl::TDayNumber Day;
    std::uint64_t Size;
    bool Compressed;
    std::string Full() const { return Path + Name; }
};

// Scans with a fixed "today" and keeps the facts in walk order.
struct ScanFixture {
    // Held by reference, as the scan gets it, so a file system must outlive the fixture built on
    // it.
    os::IFileSystem& FileSystem;
    // Noon on 20 May 2024 is day number 45432, and the ages below are counted from it. Tests that
    // need another moment change it through Clock.Set and Clock.MoveAfter.
    test::TFakeClock Clock{os::TLocalDateTime{2024, 5, 20, 12, 0, 0, 0}};
    std::vector<ListedFile> Listed;

    explicit ScanFixture(os::IFileSystem& fs) : FileSystem(fs) {}

    // The callback keeps `this`, so the fixture must stay where it is for as long as the returned
    // scan is used. Listed is not emptied here: several searches with one fixture add to the same
    // list.
    TStaleFileScan Scan(long double days) {
        return TStaleFileScan(FileSystem, Clock, days, [this](const TFileFacts& f) {
            Listed.push_back(
                {std::string(f.Path), std::string(f.Name), f.LastAccessDay, f.Size, f.Compressed});
        });
    }
    // Keeps the order of the walk. A test over a real folder sorts the result itself, since a real
    // file system promises no order of entries.
    std::vector<std::string> FullPaths() const {
        std::vector<std::string> paths;
        for (const ListedFile& l : Listed) {
            paths.push_back(l.Full());
        }
        return paths;
    }
};

// Old enough for any day count used here.
os::TFileInformation OldFile(std::uint64_t size = 1, bool compressed = false) {
    os::TFileInformation info;
    // This is 8906 days before the fixture's today, far past the 120 days that the tests using it
    // ask for.
    info.LastAccessSeconds = test::UtcSeconds(2000, 1, 1, 12);
    info.Size = size;
    info.Compressed = compressed;
    return info;
}

// The entries are out of alphabetical order on purpose: z.txt comes before a.txt and must stay
// there. In r/one/ the subfolder "deep" is enumerated before the file "b", yet b is expected
// first, and all of r/one/ comes before r/two/. The result must be the same with one thread and
// with eight, whatever is read ahead.
TEST(StaleFileScan, FilesOfAFolderBeforeItsSubfoldersInEnumerationOrder) {
    test::TFakeFileSystem fs;
    // "." and ".." carry the directory attribute like real subfolders. The four folders expected
    // in OpenedFolders show that neither is entered.
    fs.AddFolder("r/", {{".", faDirectory},
                        {"..", faDirectory},
                        {"z.txt", 0},
                        {"one", faDirectory},
                        {"a.txt", 0},
                        {"two", faDirectory}});
    fs.AddFolder("r/one/", {{"deep", faDirectory}, {"b", 0}});
    fs.AddFolder("r/one/deep/", {{"c", 0}});
    fs.AddFolder("r/two/", {{"d", 0}});
    for (const char* file : {"r/z.txt", "r/a.txt", "r/one/b", "r/one/deep/c", "r/two/d"}) {
        fs.AddFile(file, OldFile());
    }
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        // Both rounds share one file system, so the folders opened by the round before must be
        // forgotten first.
        fs.OpenedFolders.clear();
        ScanFixture fixture(fs);
        TStaleFileScan scan = fixture.Scan(120);
        TWorkPool pool(threads);
        scan.SetPool(&pool);
        scan.SearchFolder("r");
        EXPECT_EQ(fixture.FullPaths(), (std::vector<std::string>{"r/z.txt", "r/a.txt", "r/one/b",
                                                                 "r/one/deep/c", "r/two/d"}));
        // One thread opens the folders in walk order; more read ahead, each folder once.
        std::vector<std::string> opened = fs.OpenedFolders;
        if (threads > 1) {
            // The first element stays out of the sort because r/ has to be opened before its
            // subfolders are known, with any number of threads. The others may be opened in
            // varying order, and sorted text order happens to equal walk order for these names.
            std::sort(opened.begin() + 1, opened.end());
        }
        EXPECT_EQ(opened, (std::vector<std::string>{"r/", "r/one/", "r/one/deep/", "r/two/"}));
        EXPECT_EQ(fixture.Listed[2].Path, "r/one/");
        EXPECT_EQ(fixture.Listed[2].Name, "b");
    }
}

// Hidden, system and volume attributes keep a folder from being entered, while hidden and system
// files are tested like plain ones. Read-only, archive and compressed change nothing for either
// kind.
TEST(StaleFileScan, AttributesDecideWhatIsEnteredAndWhatIsTested) {
    const struct {
        const char* Name;
        std::uint32_t Attributes;
        bool Entered; // as a folder
        bool Listed;  // as a file
    } cases[] = {
        {"plain-dir", faDirectory, true, false},
        {"read-only-dir", faDirectory | faReadOnly, true, false},
        {"archive-dir", faDirectory | faArchive, true, false},
        {"compressed-dir", faDirectory | faCompressed, true, false},
        {"hidden-dir", faDirectory | faHidden, false, false},
        {"system-dir", faDirectory | faSysFile, false, false},
        {"volume-dir", faDirectory | faVolumeID, false, false},
        {"plain-file", 0, false, true},
        {"hidden-file", faHidden, false, true},
        {"system-file", faSysFile, false, true},
        {"hidden-read-only-file", faHidden | faReadOnly, false, true},
        {"compressed-file", faCompressed | faArchive, false, true},
    };
    test::TFakeFileSystem fs;
    std::vector<test::TFakeFileSystem::TEntry> entries;
    for (const auto& c : cases) {
        entries.push_back({c.Name, c.Attributes});
        // Each name exists both as a folder with a file in it and as an old file, whatever its
        // attributes say. A wrong choice therefore shows up as an extra path in the list instead
        // of vanishing in a failed lookup.
        fs.AddFolder(std::string("r/") + c.Name + "/", {{"inner", 0}});
        fs.AddFile(std::string("r/") + c.Name + "/inner", OldFile());
        fs.AddFile(std::string("r/") + c.Name, OldFile());
    }
    fs.AddFolder("r/", entries);
    ScanFixture fixture(fs);
    fixture.Scan(120).SearchFolder("r/");

    const std::vector<std::string> listed = fixture.FullPaths();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = std::string("r/") + c.Name;
        const auto opened =
            std::count(fs.OpenedFolders.begin(), fs.OpenedFolders.end(), path + "/");
        EXPECT_EQ(opened, c.Entered ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), path + "/inner"), c.Entered ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), path), c.Listed ? 1 : 0);
        // A folder is never asked about as a file.
        EXPECT_EQ(std::count(fs.InformationAsked.begin(), fs.InformationAsked.end(), path),
                  c.Listed ? 1 : 0);
    }
}

// Three ways to fail come before the one good folder: an entry with no folder behind it, a folder
// whose reading fails, and a file with no information. The walk has to get past all three to reach
// "kept".
TEST(StaleFileScan, WhatCannotBeReadAddsNothingAndTheWalkGoesOn) {
    test::TFakeFileSystem fs;
    fs.AddFolder("r/", {{"missing-dir", faDirectory},
                        {"unreadable-dir", faDirectory},
                        {"vanished-file", 0},
                        {"good-dir", faDirectory}});
    fs.FailReading("r/unreadable-dir/");
    // The unreadable folder is given an old file all the same, so that going on in spite of the
    // failed reading would be seen in the list.
    fs.AddFolder("r/unreadable-dir/", {{"never", 0}});
    fs.AddFile("r/unreadable-dir/never", OldFile());
    fs.AddFolder("r/good-dir/", {{"kept", 0}});
    fs.AddFile("r/good-dir/kept", OldFile());
    ScanFixture fixture(fs);
    TStaleFileScan scan = fixture.Scan(120);

    scan.SearchFolder("r");
    EXPECT_EQ(fixture.FullPaths(), std::vector<std::string>{"r/good-dir/kept"});

    // An empty folder name opens nothing at all, whereas an unknown one is tried once, with the
    // slash added. The list still holds the one file from the first search, since the fixture is
    // the same.
    fs.OpenedFolders.clear();
    scan.SearchFolder("");
    scan.SearchFolder("nowhere");
    EXPECT_EQ(fs.OpenedFolders, std::vector<std::string>{"nowhere/"});
    EXPECT_EQ(fixture.Listed.size(), 1u);
}

TEST(StaleFileScan, SameFolderTextWithOrWithoutTrailingSlashOnARealTree) {
    test::TTempTree tree;
    tree.File("top.txt", "abc");
    tree.File("sub/inner.txt");
    tree.File("sub/.hidden-file");
    tree.File(".hidden-dir/not-listed");
    tree.File("sub/same");
    tree.File("other/same");
    const std::int64_t old = test::UtcSeconds(2001, 1, 1);
    for (const char* f : {"top.txt", "sub/inner.txt", "sub/.hidden-file", ".hidden-dir/not-listed",
                          "sub/same", "other/same"}) {
        tree.SetAccessTime(f, old);
    }
    os::TLocalFileSystem fs;
    ScanFixture plain(fs);
    ScanFixture slashed(fs);
    plain.Scan(120).SearchFolder(tree.Root());
    slashed.Scan(120).SearchFolder(tree.Root() + "/");

    std::vector<std::string> paths = plain.FullPaths();
    // Compared before sorting: the tree does not change between the two scans, so their walk order
    // has to agree too. It also carries the checks on `plain` below over to the full paths of
    // `slashed`.
    EXPECT_EQ(paths, slashed.FullPaths());
    std::sort(paths.begin(), paths.end());
    // The file in .hidden-dir is missing because that folder is not entered, but .hidden-file in
    // an ordinary folder is listed. The two files named "same" are told apart by their folders.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         tree.Path("other/same"), tree.Path("sub/.hidden-file"),
                         tree.Path("sub/inner.txt"), tree.Path("sub/same"), tree.Path("top.txt")}));
    for (const ListedFile& l : plain.Listed) {
        EXPECT_EQ(l.Path.back(), '/');
        EXPECT_EQ(l.Path.find("//"), std::string::npos) << l.Path;
        EXPECT_EQ(l.Name.find('/'), std::string::npos);
        EXPECT_EQ(l.Day, DayNumberFromCivil(2001, 1, 1));
    }
    const auto top = std::find_if(plain.Listed.begin(), plain.Listed.end(),
                                  [](const ListedFile& l) { return l.Name == "top.txt"; });
    ASSERT_NE(top, plain.Listed.end());
    EXPECT_EQ(top->Size, 3u);
    EXPECT_EQ(top->Path, tree.Root() + "/");
}

// The access time is set on real/file alone, and file-link is listed by that same time, so a link
// to a file is judged by its target.
TEST(StaleFileScan, LinksToFoldersAreEnteredOnceAndNeverInCircles) {
    test::TTempTree tree;
    tree.File("real/file");
    tree.SetAccessTime("real/file", test::UtcSeconds(2001, 1, 1));
    tree.Link("real/back-to-top", tree.Root());
    tree.Link("alias-one", tree.Path("real"));
    tree.Link("alias-two", tree.Path("real"));
    tree.Link("dangling", tree.Path("gone"));
    tree.Link("file-link", tree.Path("real/file"));
    os::TLocalFileSystem fs;
    ScanFixture fixture(fs);
    fixture.Scan(120).SearchFolder(tree.Root());

    // The real folder is reached three ways but walked once; the link back to the top ends
    // there. The link to the file is a file of its own; the dangling link has no information.
    std::vector<std::string> names;
    // Names are compared without their folders: "file" may be reached through real, alias-one or
    // alias-two, depending on which the file system enumerates first.
    for (const ListedFile& l : fixture.Listed) {
        names.push_back(l.Name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "file-link"}));
}

struct AgeCase {
    long double Days;
    // Negative is in the past, positive in the future.
    int AccessedDaysFromToday;
    bool Listed;
};

// A file is listed when today minus its day is strictly greater than Days, with no rounding. For
// 120.9, an age of 121 is listed, which rounding up to 121 would lose. For -3, a file two days
// ahead has age -2 and is listed, but one three days ahead is not. With 1e6 the limit lies far
// below day zero, and nothing is old enough.
TEST(StaleFileScan, AgeTestInRealArithmetic) {
    const AgeCase cases[] = {
        {120, -120, false},   {120, -121, true},   {120, -400, true}, {0, 0, false},
        {0, -1, true},        {0.5L, 0, false},    {0.5L, -1, true},  {120.9L, -120, false},
        {120.9L, -121, true}, {-1, 0, true},       {-1, 1, false},    {-3, 2, true},
        {-3, 3, false},       {1e6L, -400, false},
    };
    test::TTempTree tree;
    tree.File("f");
    const vcl::TDayNumber today = DayNumberFromCivil(2024, 5, 20);
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N=" << static_cast<double>(c.Days) << " accessed "
                                          << c.AccessedDaysFromToday);
        // Noon UTC: the UTC day is the intended one, whatever the time zone.
        const vcl::TDayNumber day = today + c.AccessedDaysFromToday;
        // 25569 is the day number of 1 January 1970, where the seconds start. For an age of 120
        // the day is 45312, so the sum is 19743 * 86400 + 43200 = 1705838400, noon on 21 January
        // 2024.
        tree.SetAccessTime("f", (day - 25569) * 86400 + 12 * 3600);
        os::TLocalFileSystem fs;
        ScanFixture fixture(fs);
        // ExamineFile tests one file by its full path without a walk. The fixture is new for each
        // case, so the list starts empty.
        fixture.Scan(c.Days).ExamineFile(tree.Path("f"));
        ASSERT_EQ(fixture.Listed.size(), c.Listed ? 1u : 0u);
        if (c.Listed) {
            EXPECT_EQ(fixture.Listed[0].Day, day);
            EXPECT_EQ(fixture.Listed[0].Full(), tree.Path("f"));
        }
    }
}

// Seconds before 1970 must round down, not towards zero: -1 belongs to day 25568, while plain
// integer division would give 0 and so day 25569. -86400 is the first second of day 25568 and
// -86401 the last of 25567.
TEST(StaleFileScan, LastAccessDayIsTheUtcCalendarDay) {
    const struct {
        std::int64_t Seconds;
        vcl::TDayNumber Day;
    } cases[] = {
        {0, 25569},
        {-1, 25568},
        {86399, 25569},
        {86400, 25570},
        {-86400, 25568},
        {-86401, 25567},
        // 23:30 on 9 March in New York is 04:30 on 10 March UTC.
        {test::UtcSeconds(2024, 3, 10, 4, 30), DayNumberFromCivil(2024, 3, 10)},
        {test::UtcSeconds(12345, 12, 31, 23, 59, 59), DayNumberFromCivil(12345, 12, 31)},
        {test::UtcSeconds(1601, 1, 1), DayNumberFromCivil(1601, 1, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TStaleFileScan::UtcDay(c.Seconds), c.Day) << c.Seconds;
    }
}

TEST(StaleFileScan, TodayIsReadForEveryFileSoAScanCrossesMidnight) {
    test::TTempTree tree;
    tree.File("f");
    // Exactly 120 days before 20 May 2024: not listed that day, listed the next.
    tree.SetAccessTime("f", test::UtcSeconds(2024, 1, 21, 12));
    os::TLocalFileSystem fs;
    ScanFixture fixture(fs);
    fixture.Clock.Set({2024, 5, 20, 23, 59, 59, 999});
    // The first reading still gives 20 May, and the clock then jumps, so the second gives 21 May.
    // The file's age goes from 120 to 121 days between the two calls.
    fixture.Clock.MoveAfter(1, {2024, 5, 21, 0, 0, 0, 0});
    TStaleFileScan scan = fixture.Scan(120);
    scan.ExamineFile(tree.Path("f"));
    EXPECT_TRUE(fixture.Listed.empty());
    scan.ExamineFile(tree.Path("f"));
    EXPECT_EQ(fixture.Listed.size(), 1u);
    // One reading for each examined file, and none when the scan was made: a day fetched early and
    // kept would leave the second call on 20 May.
    EXPECT_EQ(fixture.Clock.Readings(), 2);
}

// A last access beyond the year 9999 must not end the walk: the file is tested and shown
// like any other.
TEST(StaleFileScan, YearsBeyond9999AreTestedLikeAnyOther) {
    // Declared before the trees made on its volume, so it is destroyed after them.
    test::TTmpfsMount tmpfs;
    const std::vector<std::string> volumes = test::FarTimeVolumes(tmpfs);
    if (volumes.empty()) {
        GTEST_SKIP() << "neither a tmpfs (" << tmpfs.Error()
                     << ") nor the btrfs test volume (DORMAVIK_BTRFS_DIR) stores such times";
    }
    for (const std::string& volume : volumes) {
        SCOPED_TRACE(volume);
        test::TTempTree tree(volume);
        for (const char* name : {"a-future", "b-old", "c-future", "d-old"}) {
            tree.File(name);
        }
        tree.SetAccessTime("a-future", test::UtcSeconds(12345, 6, 7, 8));
        tree.SetAccessTime("c-future", test::UtcSeconds(10000, 1, 1));
        tree.SetAccessTime("b-old", test::UtcSeconds(2001, 1, 1));
        tree.SetAccessTime("d-old", test::UtcSeconds(2001, 1, 1));
        os::TLocalFileSystem fs;

        ScanFixture usual(fs);
        // The future files have negative ages, far from exceeding 120, so they are left out. The
        // old files beside them must still be found.
        usual.Scan(120).SearchFolder(tree.Root());
        std::vector<std::string> names;
        for (const ListedFile& l : usual.Listed) {
            names.push_back(l.Name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"b-old", "d-old"}));

        // A day count far enough below zero lists the future files too, with their dates.
        ScanFixture everything(fs);
        // The list orders its rows by name, so the letter in front of each name fixes the row:
        // a-future is row 0 and c-future row 2, in whatever order the folder is read.
        TFileList list(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // 7 June 12345 is some 3.77 million days ahead, so its age of about -3.77 million still
        // exceeds -5 million. This scan feeds the list directly and takes just the clock from the
        // fixture.
        TStaleFileScan scan(fs, everything.Clock, -5e6L,
                            [&list](const TFileFacts& f) { list.Append(f); });
        scan.SearchFolder(tree.Root());
        ASSERT_EQ(list.RowCount(), 4);
        // Formats of a named locale, so the expected day/month/year texts do not depend on the
        // environment the test runs in.
        const vcl::TFormatSettings gb =
            vcl::TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(list.Row(0).LastAccessDay(), DayNumberFromCivil(12345, 6, 7));
        EXPECT_EQ(list.Row(0).LastAccessed(gb), "07/06/12345");
        EXPECT_EQ(list.Row(2).LastAccessed(gb), "01/01/10000");
    }
}

} // namespace
