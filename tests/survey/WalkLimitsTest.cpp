// What a walk leaves out on request (links, other devices, small files, excluded paths), and
// the folders it tells of because it could not read them; for one thread and for many.
#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/LocalFileSystem.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <sys/fsuid.h>

namespace {

using os::faDirectory;
using os::faSymLink;

// Runs a stale-file walk over a made-up or real tree and checks which files it hands over and
// which folders it reports as unreadable. Walk sets up a scan with a fixed clock, a pool and the
// limits under test, and gathers what both callbacks deliver into one Walked. OldFile and MakeTree
// build a tree whose files are old enough to be listed, so a file missing from the result points
// to a limit. The last two tests use a real temporary tree, for link bits and for a refused
// permission.
struct Walked {
    std::vector<std::string> Files; // full paths, in walk order
    std::vector<std::pair<std::string, int>> Unreadable;
};

// Checks of file access on the calling thread as user "nobody", for root as well: a
// file-system user id other than 0 drops the rights that pass over modes.
class OtherUserHere {
public:
    // setfsuid returns the id in force before the call, so one call both switches and saves what
    // the destructor puts back. A process without the right to change ids keeps its own id, and
    // the modes apply to it anyway.
    OtherUserHere() : old_(static_cast<uid_t>(::setfsuid(kNobody))) {}
    ~OtherUserHere() { ::setfsuid(old_); }
    // A copy that died early would put the old id back while the first object still counts on the
    // changed one.
    OtherUserHere(const OtherUserHere&) = delete;
    OtherUserHere& operator=(const OtherUserHere&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    uid_t old_;
};

// Takes the limits by value because it puts its own Unreadable into them; one set by the caller is
// replaced. Neither callback takes a lock, so the helper counts on the scan calling them one at a
// time, and on all calls being over when SearchFolder returns.
Walked Walk(os::IFileSystem& fs, const std::string& folder, TWalkLimits limits, unsigned threads) {
    Walked walked;
    // A fixed present keeps files dated 2000 or 2001 old whatever day the tests run.
    test::TFakeClock clock{os::TLocalDateTime{2024, 5, 20, 12, 0, 0, 0}};
    limits.Unreadable = [&walked](const std::string& path, int error) {
        walked.Unreadable.emplace_back(path, error);
    };
    // Path and Name are joined with nothing between them, so Path has to end in a separator:
    // "r/sub/" and "big.log" give "r/sub/big.log".
    TStaleFileScan scan(fs, clock, 120, [&walked](const TFileFacts& f) {
        walked.Files.push_back(std::string(f.Path).append(f.Name));
    });
    TWorkPool pool(std::max(threads, 1u));
    scan.SetPool(&pool);
    scan.SetLimits(std::move(limits));
    scan.SearchFolder(folder);
    return walked;
}

os::TFileInformation OldFile(std::uint64_t size = 1) {
    os::TFileInformation info;
    info.LastAccessSeconds = test::UtcSeconds(2000, 1, 1, 12);
    info.Size = size;
    return info;
}

// r/ holds a file of each size, a link to a folder, a folder on another device, and a
// folder with a file and a subfolder of its own.
void MakeTree(test::TFakeFileSystem& fs) {
    // The order of entries matters, since the tests compare results in walk order: small, big.log,
    // then what lies below link, mounted and sub.
    fs.AddFolder("r/", {{"small", 0},
                        {"big.log", 0},
                        {"link", faDirectory | faSymLink},
                        {"mounted", faDirectory},
                        {"sub", faDirectory}});
    fs.AddFolder("r/link/", {{"via-link", 0}});
    // The last argument sets this folder apart from the others, which are added without one; the
    // OneFileSystem case rests on it.
    fs.AddFolder("r/mounted/", {{"elsewhere", 0}}, {2, 900});
    fs.AddFolder("r/sub/", {{"big.log", 0}, {"deeper", faDirectory}});
    fs.AddFolder("r/sub/deeper/", {{"leaf", 0}});
    fs.AddFile("r/small", OldFile(99));
    for (const char* file : {"r/big.log", "r/link/via-link", "r/mounted/elsewhere", "r/sub/big.log",
                             "r/sub/deeper/leaf"}) {
        fs.AddFile(file, OldFile(100));
    }
}

TEST(WalkLimits, EachLimitLeavesOutItsOwnAndNothingElse) {
    const std::vector<std::string> all = {"r/small",         "r/big.log",
                                          "r/link/via-link", "r/mounted/elsewhere",
                                          "r/sub/big.log",   "r/sub/deeper/leaf"};
    // Keeps the remaining paths in their order, because the vectors are compared element by
    // element.
    auto without = [&all](std::initializer_list<const char*> gone) {
        std::vector<std::string> left;
        for (const std::string& path : all) {
            // One side is a std::string, so this compares the text and not the pointers.
            if (std::find(gone.begin(), gone.end(), path) == gone.end()) {
                left.push_back(path);
            }
        }
        return left;
    };
    struct Case {
        const char* What;
        TWalkLimits Limits;
        std::vector<std::string> Files;
    };
    std::vector<Case> cases;
    cases.push_back({"none", {}, all});
    {
        TWalkLimits limits;
        limits.NoFollow = true;
        cases.push_back({"no-follow", limits, without({"r/link/via-link"})});
    }
    {
        TWalkLimits limits;
        limits.OneFileSystem = true;
        cases.push_back({"one file system", limits, without({"r/mounted/elsewhere"})});
    }
    {
        TWalkLimits limits;
        // The bound itself is let in: the files of size 100 stay and the one of 99 goes.
        limits.MinSize = 100;
        cases.push_back({"min size", limits, without({"r/small"})});
    }
    {
        // The path below the folder, for files and folders; an excluded folder is not
        // entered at all.
        TWalkLimits limits;
        // Each rule also asks for the kind of entry. r/big.log stays although r/sub/big.log goes,
        // and leaf goes without being named, along with its folder.
        limits.Excluded = [](std::string_view below, bool folder) {
            return (below == "sub/big.log" && !folder) || (below == "sub/deeper" && folder);
        };
        cases.push_back({"excluded", limits, without({"r/sub/big.log", "r/sub/deeper/leaf"})});
    }
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 6u}) {
            SCOPED_TRACE(std::string(c.What) + ", threads " + std::to_string(threads));
            test::TFakeFileSystem fs;
            MakeTree(fs);
            const Walked walked = Walk(fs, "r", c.Limits, threads);
            // Equality covers the order too, so six threads must deliver the same sequence as one.
            EXPECT_EQ(walked.Files, c.Files);
            // What a limit leaves out is not reported as unreadable.
            EXPECT_TRUE(walked.Unreadable.empty());
        }
    }
}

TEST(WalkLimits, AnExcludedFolderIsNeverOpened) {
    test::TFakeFileSystem fs;
    MakeTree(fs);
    TWalkLimits limits;
    limits.Excluded = [](std::string_view below, bool folder) { return folder && below == "sub"; };
    Walk(fs, "r/", limits, 6);
    // The list of opened folders is checked because missing files alone would not show whether the
    // folder had been opened and its entries then dropped.
    for (const std::string& opened : fs.OpenedFolders) {
        EXPECT_EQ(opened.find("r/sub/"), std::string::npos) << opened;
    }
}

TEST(WalkLimits, EveryUnreadableFolderIsToldInWalkOrderAndTheOthersAreWalked) {
    for (const unsigned threads : {1u, 6u}) {
        SCOPED_TRACE(threads);
        test::TFakeFileSystem fs;
        // Two kinds of failure: "gone" is listed here but has no folder behind it, while
        // r/a/locked exists and is made to fail on reading.
        fs.AddFolder("r/", {{"a", faDirectory}, {"gone", faDirectory}, {"b", faDirectory}});
        fs.AddFolder("r/a/", {{"locked", faDirectory}, {"kept-a", 0}});
        fs.AddFolder("r/a/locked/", {{"never", 0}});
        fs.FailReading("r/a/locked/");
        fs.AddFolder("r/b/", {{"kept-b", 0}});
        for (const char* file : {"r/a/kept-a", "r/a/locked/never", "r/b/kept-b"}) {
            fs.AddFile(file, OldFile());
        }
        const Walked walked = Walk(fs, "r", {}, threads);
        EXPECT_EQ(walked.Files, (std::vector<std::string>{"r/a/kept-a", "r/b/kept-b"}));
        // Stops here on a wrong count, since the next lines index both elements.
        ASSERT_EQ(walked.Unreadable.size(), 2u);
        // The walk goes depth first, so the folder inside a is told before gone, the next entry of
        // r/.
        EXPECT_EQ(walked.Unreadable[0].first, "r/a/locked");
        EXPECT_EQ(walked.Unreadable[1].first, "r/gone");
    }
}

TEST(WalkLimits, LinksOnARealTreeAreToldApartFromFolders) {
    test::TTempTree tree;
    tree.File("real/file");
    tree.SetAccessTime("real/file", test::UtcSeconds(2001, 1, 1));
    tree.Link("alias", tree.Path("real"));
    tree.Link("gone", tree.Path("missing"));
    os::TLocalFileSystem fs;
    for (const bool noFollow : {false, true}) {
        SCOPED_TRACE(noFollow);
        TWalkLimits limits;
        limits.NoFollow = noFollow;
        // With real left out, the file can be reached only through alias, so the result shows
        // whether the link was followed.
        limits.Excluded = [](std::string_view below, bool) { return below == "real"; };
        const Walked walked = Walk(fs, tree.Root(), limits, 1);
        EXPECT_EQ(walked.Files, noFollow ? std::vector<std::string>{}
                                         : std::vector<std::string>{tree.Path("alias/file")});
    }
    // An entry's link bit, and its folder bit taken from what it leads to.
    std::unique_ptr<os::IFolder> root = fs.OpenFolder(tree.Root());
    ASSERT_NE(root, nullptr);
    os::TFolderEntries entries;
    ASSERT_TRUE(root->ReadEntries(entries, os::TEntryDetail::Kind));
    std::map<std::string, std::uint32_t> bits;
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        bits[std::string(entries[i].Name)] = entries[i].Attributes & (faSymLink | faDirectory);
    }
    // A name missing from the entries would give 0 here, which matches none of the three expected
    // values, so it fails as well.
    EXPECT_EQ(bits["alias"], faSymLink | faDirectory);
    EXPECT_EQ(bits["real"], faDirectory);
    // The target does not exist, so there is no folder to take the second bit from.
    EXPECT_EQ(bits["gone"], faSymLink);
}

TEST(WalkLimits, ARealFolderThatCannotBeOpenedIsToldWithTheSystemsReason) {
    test::TTempTree tree;
    tree.File("ok/file");
    tree.SetAccessTime("ok/file", test::UtcSeconds(2001, 1, 1));
    tree.Folder("locked");
    // The other user must be able to enter the top folder, or the walk would fail there and not at
    // locked.
    tree.Chmod("", 0755);
    tree.Chmod("locked", 0);
    os::TLocalFileSystem fs;
    Walked walked;
    {
        // Root reads any folder; on this thread only, the walk runs as another user.
        const OtherUserHere other;
        // The changed id belongs to the thread; on Linux a thread started inside this scope, such
        // as one of the pool made in Walk, inherits it.
        walked = Walk(fs, tree.Root(), {}, 1);
    }
    // The mode is put back before the checks, because a failing ASSERT leaves the test at once and
    // would leave a closed folder behind.
    tree.Chmod("locked", 0755);
    EXPECT_EQ(walked.Files, std::vector<std::string>{tree.Path("ok/file")});
    ASSERT_EQ(walked.Unreadable.size(), 1u);
    EXPECT_EQ(walked.Unreadable[0].first, tree.Path("locked"));
    EXPECT_EQ(walked.Unreadable[0].second, EACCES);
}

} // namespace
