// Folder enumeration and file information on real trees.
#include "platform/os/LocalFileSystem.h"

#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <sys/stat.h>

namespace {

using os::faCompressed;
using os::faDirectory;
using os::faHidden;
using os::faReadOnly;
using os::faSymLink;

// Collects a folder's entries into a map sorted by name, so callers can compare contents whatever
// order the file system returns them in. An unreadable folder fails the test here and yields an
// empty map, on which a later at() throws.
std::map<std::string, std::uint32_t> ReadAll(const std::string& path, os::TEntryDetail detail) {
    const auto folder = os::TLocalFolder::Open(path);
    EXPECT_NE(folder, nullptr) << path;
    std::map<std::string, std::uint32_t> result;
    // ASSERT_ macros need a function returning void, so this helper checks with EXPECT_ and must
    // leave by itself before folder is used.
    if (!folder) {
        return result;
    }
    os::TFolderEntries entries;
    EXPECT_TRUE(folder->ReadEntries(entries, detail));
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        // emplace keeps the first entry when the name is already present, so a repeated name would
        // vanish silently without the check of its second result.
        const bool fresh = result.emplace(entries[i].Name, entries[i].Attributes).second;
        EXPECT_TRUE(fresh) << "entry reported twice: " << entries[i].Name;
    }
    return result;
}

TEST(FolderEnumeration, ReportsEveryEntryWithDirectoryAndHiddenBits) {
    test::TTempTree tree;
    tree.File("a.txt");
    tree.File(".profile");
    tree.Folder("sub");
    tree.Folder(".cache");
    tree.Link("to-sub", tree.Path("sub"));
    tree.Link("to-file", tree.Path("a.txt"));
    // The target does not exist, so nothing can supply a directory bit: only the link bit is
    // expected.
    tree.Link("dangling", tree.Path("nowhere"));
    tree.Fifo("pipe");
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so any conversion of the name on the way
    // would change it and miss the expected key.
    tree.File("bad-\xff\xfe-utf8");

    const std::map<std::string, std::uint32_t> expected = {
        {".", faDirectory | faHidden},
        {"..", faDirectory | faHidden},
        {"a.txt", 0},
        {".profile", faHidden},
        {"sub", faDirectory},
        {".cache", faDirectory | faHidden},
        {"to-sub", faSymLink | faDirectory}, // a link to a folder is a folder
        {"to-file", faSymLink},
        {"dangling", faSymLink},
        {"pipe", 0},
        {"bad-\xff\xfe-utf8", 0}, // the exact bytes
    };
    // Comparing whole maps catches an extra entry as well as a missing one or a wrong bit.
    EXPECT_EQ(ReadAll(tree.Root(), os::TEntryDetail::Kind), expected);
}

TEST(FolderEnumeration, FullDetailAddsReadOnlyBit) {
    test::TTempTree tree;
    tree.File("writable");
    tree.File("locked");
    tree.Chmod("locked", 0444);
    tree.Folder("shelf");
    tree.Chmod("shelf", 0555);
    tree.Link("to-locked", tree.Path("locked"));

    const auto full = ReadAll(tree.Root(), os::TEntryDetail::Full);
    EXPECT_EQ(full.at("writable"), 0u);
    EXPECT_EQ(full.at("locked"), faReadOnly);
    EXPECT_EQ(full.at("shelf"), faDirectory | faReadOnly);
    // The read-only bit comes from the target: a symbolic link on Linux has no write protection of
    // its own.
    EXPECT_EQ(full.at("to-locked"), faSymLink | faReadOnly);
    EXPECT_EQ(full.at("."), faDirectory | faHidden);
    // The cheap kind leaves the bits that would cost a metadata read per entry.
    EXPECT_EQ(ReadAll(tree.Root(), os::TEntryDetail::Kind).at("locked"), 0u);
    // Entries in a folder without write permission cannot be removed by an ordinary user, so the
    // bit is restored before tree goes out of scope.
    tree.Chmod("shelf", 0755);
}

TEST(FolderEnumeration, FullDetailReportsCompressedOnBtrfs) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    tree.File("packed");
    tree.File("plain");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("packed"), FS_COMPR_FL));
    const auto full = ReadAll(tree.Root(), os::TEntryDetail::Full);
    // Equality, not a bit test: a flagged file must show no other attribute either.
    EXPECT_EQ(full.at("packed"), faCompressed);
    EXPECT_EQ(full.at("plain"), 0u);
}

TEST(FolderEnumeration, ReadsFoldersLargerThanOneBufferAndReadsAgainFromTheStart) {
    test::TTempTree tree;
    // With the number appended, names are 121 to 124 bytes long, within the usual limit of 255, so
    // few files make a large listing.
    const std::string padding(120, 'x');
    constexpr int kFiles = 2000; // about 270 KB of directory records
    for (int i = 0; i < kFiles; ++i) {
        tree.File(padding + std::to_string(i));
    }
    const auto folder = os::TLocalFolder::Open(tree.Root());
    ASSERT_NE(folder, nullptr);
    os::TFolderEntries first;
    os::TFolderEntries second;
    ASSERT_TRUE(folder->ReadEntries(first, os::TEntryDetail::Kind));
    // Reads through the same folder object. An open directory keeps its position, so without going
    // back to the start this second read would find nothing left.
    ASSERT_TRUE(folder->ReadEntries(second, os::TEntryDetail::Kind));
    // The two extra entries are "." and "..", which the enumeration reports too.
    EXPECT_EQ(first.Count(), kFiles + 2u);
    // This must stop the test on a mismatch, because the loop below indexes second by the count of
    // first.
    ASSERT_EQ(second.Count(), first.Count());
    for (std::size_t i = 0; i < first.Count(); ++i) {
        EXPECT_EQ(first[i].Name, second[i].Name);
    }
}

TEST(FolderEnumeration, FailsWhereThereIsNoReadableFolder) {
    test::TTempTree tree;
    tree.File("file");
    std::string tooLong = tree.Root();
    // Adds seven bytes at a time until the path passes PATH_MAX, 4096 on Linux, so it ends at 4097
    // to 4103 bytes and the kernel refuses it for its length alone.
    while (tooLong.size() <= PATH_MAX) {
        tooLong += "/deeper";
    }
    for (const std::string& path : {tree.Path("missing"), tree.Path("file"), tooLong,
                                    tree.Path("file/inside"), std::string()}) {
        EXPECT_EQ(os::TLocalFolder::Open(path), nullptr) << path;
    }
}

TEST(FolderEnumeration, FolderIdentityIsDeviceAndInodeAlsoThroughALink) {
    test::TTempTree tree;
    tree.Folder("real");
    tree.Folder("other");
    tree.Link("alias", tree.Path("real"));
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("real").c_str(), &st), 0);
    const os::TFileId real = os::TLocalFolder::Open(tree.Path("real"))->Id();
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(real, (os::TFileId{st.st_dev, st.st_ino}));
    EXPECT_EQ(os::TLocalFolder::Open(tree.Path("alias"))->Id(), real);
    EXPECT_NE(os::TLocalFolder::Open(tree.Path("other"))->Id(), real);
}

// Information through the folder (by name) and through the full path must agree.
struct InfoReader {
    const char* Kind;
    // A plain function pointer is enough because the lambdas below capture nothing. It returns
    // false on failure and fills the last argument on success.
    bool (*Read)(const test::TTempTree&, const std::string&, os::TFileInformation&);
};
const InfoReader kReaders[] = {
    {"by name",
     [](const test::TTempTree& tree, const std::string& name, os::TFileInformation& info) {
         return os::TLocalFolder::Open(tree.Root())->FileInformation(name, info);
     }},
    {"by path",
     [](const test::TTempTree& tree, const std::string& name, os::TFileInformation& info) {
         os::TLocalFileSystem fs;
         return fs.FileInformation(tree.Path(name), info);
     }},
};

TEST(FileInformation, LastAccessInUtcSizeAndIdentityFollowingLinks) {
    test::TTempTree tree;
    tree.File("notes.txt", "twelve bytes");
    // Two seconds before July in UTC, 1625097598 since the epoch. A reader that applied a local
    // time zone would be off by its whole offset.
    const std::int64_t when = test::UtcSeconds(2021, 6, 30, 23, 59, 58);
    tree.SetAccessTime("notes.txt", when, 123456789);
    tree.Link("link", tree.Path("notes.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("notes.txt").c_str(), &st), 0);

    for (const InfoReader& reader : kReaders) {
        for (const std::string name : {"notes.txt", "link"}) {
            SCOPED_TRACE(std::string(reader.Kind) + " " + name);
            os::TFileInformation info;
            ASSERT_TRUE(reader.Read(tree, name, info));
            EXPECT_EQ(info.LastAccessSeconds, when);
            EXPECT_EQ(info.LastAccessNanoseconds, 123456789u);
            EXPECT_EQ(info.Size, 12u);
            EXPECT_FALSE(info.Compressed);
            // st describes notes.txt, so for "link" this holds only if the identity is the
            // target's, not the link's own inode.
            EXPECT_EQ(info.Id, (os::TFileId{st.st_dev, st.st_ino}));
        }
    }
}

TEST(FileInformation, FailsForWhatIsNoFile) {
    test::TTempTree tree;
    tree.Folder("folder");
    tree.Link("dangling", tree.Path("gone"));
    tree.Link("to-folder", tree.Path("folder"));
    for (const InfoReader& reader : kReaders) {
        // Both folder cases exist and can be examined, so their failure has to come from the file
        // type, unlike "missing" and "dangling", where the lookup itself fails.
        for (const std::string name : {"missing", "dangling", "folder", "to-folder"}) {
            os::TFileInformation info;
            EXPECT_FALSE(reader.Read(tree, name, info)) << reader.Kind << " " << name;
        }
    }
}

TEST(FileInformation, SizesBeyond32Bits) {
    test::TTempTree tree;
    // 5 GiB is above the unsigned 32-bit limit and would be cut to 1 GiB. Three billion fits there
    // but exceeds the signed limit of 2,147,483,647, so it catches a signed type. Sparse files
    // reach these sizes without filling the disk.
    tree.SparseFile("five-gib", 5ull << 30);
    tree.SparseFile("three-billion", 3'000'000'000ull);
    os::TLocalFileSystem fs;
    os::TFileInformation info;
    ASSERT_TRUE(fs.FileInformation(tree.Path("five-gib"), info));
    EXPECT_EQ(info.Size, 5'368'709'120ull);
    ASSERT_TRUE(fs.FileInformation(tree.Path("three-billion"), info));
    EXPECT_EQ(info.Size, 3'000'000'000ull);
}

TEST(FileInformation, ReadingLeavesTheAccessTimeAlone) {
    test::TTempTree tree;
    tree.File("old", "content");
    // An old time makes the check sensitive: under relatime, Linux updates an access time on
    // reading when it is older than the last modification or more than a day old.
    const std::int64_t when = test::UtcSeconds(2001, 2, 3, 4, 5, 6);
    tree.SetAccessTime("old", when);
    os::TLocalFileSystem fs;
    os::TFileInformation info;
    ASSERT_TRUE(fs.FileInformation(tree.Path("old"), info));
    ASSERT_TRUE(os::TLocalFolder::Open(tree.Root())->FileInformation("old", info));
    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, when);
}

// Years beyond 9999 and before 1970, on the file systems that store such times.
TEST(FileInformation, TimesFarFromNowOnTmpfsAndBtrfs) {
    // Declared before the loop so that it outlives each tree created on it.
    test::TTmpfsMount tmpfs;
    const std::vector<std::string> volumes = test::FarTimeVolumes(tmpfs);
    if (volumes.empty()) {
        GTEST_SKIP() << "neither a tmpfs (" << tmpfs.Error()
                     << ") nor the btrfs test volume (DORMAVIK_BTRFS_DIR) is available";
    }
    for (const std::string& volume : volumes) {
        SCOPED_TRACE(volume);
        test::TTempTree tree(volume);
        tree.File("future");
        tree.File("past");
        const std::int64_t future = test::UtcSeconds(12345, 6, 7, 8, 9, 10);
        // Noon on that day is -631,108,800 seconds from the epoch, so an unsigned value anywhere
        // on the way would spoil it.
        const std::int64_t past = test::UtcSeconds(1950, 1, 1, 12);
        tree.SetAccessTime("future", future);
        tree.SetAccessTime("past", past);
        os::TLocalFileSystem fs;
        os::TFileInformation info;
        ASSERT_TRUE(fs.FileInformation(tree.Path("future"), info));
        EXPECT_EQ(info.LastAccessSeconds, future);
        ASSERT_TRUE(fs.FileInformation(tree.Path("past"), info));
        EXPECT_EQ(info.LastAccessSeconds, past);
    }
}

TEST(FileInformation, CompressedAttributeOnBtrfs) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    tree.File("packed", "data");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("packed"), FS_COMPR_FL));
    os::TLocalFileSystem fs;
    os::TFileInformation info;
    // Checks the attribute after setting only the inode flag. How the data is really held is a
    // separate question, answered by HeldCompressed from the extents.
    ASSERT_TRUE(fs.FileInformation(tree.Path("packed"), info));
    EXPECT_TRUE(info.Compressed);
}

} // namespace
