// The walk on Windows over real folders of Wine's C: and Z: drives: the design's attribute
// rules on real attribute bits, backslash folders, the same rows for any thread count, and
// access times that the survey itself leaves as they were.
#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/os/windows/WinPath.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace {

struct Listed {
    std::string Full;
    vcl::TDayNumber Day;
    std::uint64_t Size;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Scan(const std::string& folder, unsigned threads) {
    os::TLocalFileSystem fs;
    test::TFakeClock clock(os::TLocalDateTime{2024, 5, 20, 12, 0, 0, 0});
    std::vector<Listed> listed;
    // Outlives the scan; one thread means none, as in the window program.
    const auto pool = threads > 1 ? std::make_unique<TWorkPool>(threads) : nullptr;
    TStaleFileScan scan(fs, clock, 120, [&listed](const TFileFacts& f) {
        EXPECT_EQ(f.Path.back(), '\\') << f.Path;
        listed.push_back({std::string(f.Path) + std::string(f.Name), f.LastAccessDay, f.Size});
    });
    if (pool) {
        scan.SetPool(pool.get());
    }
    scan.SearchFolder(folder);
    return listed;
}

class StaleFileScanWin : public ::testing::TestWithParam<const char*> {};

TEST_P(StaleFileScanWin, AttributesDecideWhatIsEnteredAndNoAccessTimeMoves) {
    test::TTempTree tree(GetParam());
    const std::int64_t old = test::UtcSeconds(2001, 2, 3, 4);
    const char* files[] = {"top.txt",
                           "sub\\inner.txt",
                           "sub\\hidden-file",
                           "sub\\deeper\\x",
                           "hidden-dir\\not-listed",
                           "system-dir\\not-listed",
                           "readonly-dir\\listed"};
    for (const char* f : files) {
        tree.File(f, "abc");
        tree.SetAccessTime(f, old);
    }
    tree.File("young.txt");
    const auto attribute = [&tree](const char* name, DWORD bits) {
        ASSERT_NE(SetFileAttributesW(os::LongPath(tree.Path(name)).c_str(), bits), 0);
    };
    attribute("sub\\hidden-file", FILE_ATTRIBUTE_HIDDEN);
    attribute("hidden-dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    attribute("system-dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    attribute("readonly-dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);

    const std::vector<Listed> one = Scan(tree.Root(), 1);
    std::vector<std::string> paths;
    for (const Listed& l : one) {
        paths.push_back(l.Full);
        EXPECT_EQ(l.Day, vcl::DayNumberFromCivil(2001, 2, 3)) << l.Full;
        EXPECT_EQ(l.Size, 3u);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{tree.Path("readonly-dir\\listed"),
                                        tree.Path("sub\\deeper\\x"), tree.Path("sub\\hidden-file"),
                                        tree.Path("sub\\inner.txt"), tree.Path("top.txt")}));
    // Files before subfolders, depth first: the top folder's file comes first.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.front().Full, tree.Path("top.txt"));

    // The same rows in the same order whatever the threads, and from "C:\...\" as typed.
    EXPECT_EQ(Scan(tree.Root(), 4), one);
    EXPECT_EQ(Scan(tree.Root() + "\\", 8), one);

    // Looking changed nothing: the next survey sees the same last accesses.
    os::TLocalFileSystem fs;
    for (const char* f : files) {
        os::TFileInformation info;
        ASSERT_TRUE(fs.FileInformation(tree.Path(f), info)) << f;
        EXPECT_EQ(info.LastAccessSeconds, old) << f;
    }
}

TEST_P(StaleFileScanWin, LinkedFoldersAreEnteredOnceAndNeverInCircles) {
    test::TTempTree tree(GetParam());
    tree.File("real\\file");
    tree.SetAccessTime("real\\file", test::UtcSeconds(2001, 1, 1));
    try {
        tree.Link("real\\back-to-top", tree.Root());
        tree.Link("alias", tree.Path("real"));
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this system makes no folder links here: " << e.what();
    }
    std::vector<std::string> names;
    for (const Listed& l : Scan(tree.Root(), 1)) {
        names.push_back(l.Full.substr(l.Full.rfind('\\') + 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"file"}));
}

// A subfolder another program holds without sharing cannot be read: the walk names it with
// the system's reason and lists the rest, on one thread or several.
TEST_P(StaleFileScanWin, AFolderThatCannotBeReadIsToldWithItsReason) {
    test::TTempTree tree(GetParam());
    tree.File("top.txt");
    tree.File("held\\inside.txt");
    tree.SetAccessTime("top.txt", test::UtcSeconds(2001, 1, 1));
    const os::TUniqueHandle holder(CreateFileW(os::LongPath(tree.Path("held")).c_str(),
                                               GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(holder);
    for (const unsigned threads : {1u, 4u}) {
        os::TLocalFileSystem fs;
        test::TFakeClock clock(os::TLocalDateTime{2024, 5, 20, 12, 0, 0, 0});
        const auto pool = threads > 1 ? std::make_unique<TWorkPool>(threads) : nullptr;
        std::vector<std::string> listed;
        TStaleFileScan scan(fs, clock, 120, [&listed](const TFileFacts& f) {
            listed.push_back(std::string(f.Name));
        });
        std::vector<std::pair<std::string, int>> unreadable;
        TWalkLimits limits;
        limits.Unreadable = [&unreadable](const std::string& path, int error) {
            unreadable.emplace_back(path, error);
        };
        scan.SetLimits(limits);
        if (pool) {
            scan.SetPool(pool.get());
        }
        scan.SearchFolder(tree.Root());
        EXPECT_EQ(listed, std::vector<std::string>{"top.txt"}) << threads;
        EXPECT_EQ(unreadable, (std::vector<std::pair<std::string, int>>{
                                  {tree.Path("held"), ERROR_SHARING_VIOLATION}}))
            << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, StaleFileScanWin, ::testing::Values("", "Z:\\tmp"),
                         [](const auto& drive) {
                             return std::string(drive.param[0] == '\0' ? "C" : "Z");
                         });

} // namespace
