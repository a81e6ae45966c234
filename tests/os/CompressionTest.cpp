// The compression request on real volumes: btrfs compresses, every other file system refuses
// and keeps the file as it was.
#include "platform/os/Compression.h"

#include "platform/os/ExtentState.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/os/LongPath.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using os::TCompressRefusal;

constexpr std::size_t kMiB = 1024 * 1024;

os::TFileId IdOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino};
}

os::TCompressResult Check(const std::string& path, const os::TFileId* expected = nullptr,
                          os::TRewriteKind kind = os::TRewriteKind::rkCompress) {
    os::TFileStamp stamp;
    return os::CheckCompressible(path, expected, kind, stamp);
}

os::TCompressResult CompressFile(const std::string& path, const os::TFileId* expected = nullptr,
                                 const os::TRewriteGate& gate = {}) {
    return os::RewriteFile(path, expected, os::TRewriteKind::rkCompress, gate);
}

// The refusal for `path`, from the check and from the request, which must agree.
TCompressRefusal Refusal(const std::string& path, const os::TFileId* expected = nullptr) {
    const TCompressRefusal checked = Check(path, expected).Refusal;
    const TCompressRefusal asked = CompressFile(path, expected).Refusal;
    EXPECT_EQ(checked, asked) << path;
    return asked;
}

void ExpectCompressedIntact(const std::string& path, const std::string& content) {
    const auto flags = test::InodeFlags(path);
    ASSERT_TRUE(flags.has_value());
    EXPECT_NE(*flags & FS_COMPR_FL, 0) << "flag not set on " << path;
    const test::TExtentReport extents = test::Extents(path);
    EXPECT_GT(extents.Extents, 0);
    EXPECT_EQ(extents.Encoded, extents.Extents) << "not every extent is compressed: " << path;
    EXPECT_EQ(test::ReadAll(path), content);
}

TEST(CompressFile, CompressesWhatIsOnDiskNowOnBtrfs) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("notes.txt", content);
    test::SyncFile(tree.Path("notes.txt"));
    ASSERT_EQ(test::Extents(tree.Path("notes.txt")).Encoded, 0) << "written compressed already";

    ASSERT_TRUE(Check(tree.Path("notes.txt")).Ok());
    ASSERT_TRUE(CompressFile(tree.Path("notes.txt"), nullptr).Ok());
    ExpectCompressedIntact(tree.Path("notes.txt"), content);
    // Asking again for a compressed file is answered yes.
    EXPECT_TRUE(CompressFile(tree.Path("notes.txt"), nullptr).Ok());
    ExpectCompressedIntact(tree.Path("notes.txt"), content);
}

// A long file goes in growing pieces, each let through by the gate, down to the least piece
// again where the gate has no room for a larger one; whether the wait for its last piece is
// left to a tail or made at once, every extent ends compressed and the data intact.
TEST(CompressFile, AsksInGrowingPiecesAndEndsThroughItsTail) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(40 * kMiB);
    const std::uint64_t m = kMiB;
    const struct {
        const char* Name;
        bool Tail;
        std::uint64_t Room;
        std::vector<std::uint64_t> Admitted;
    } cases[] = {
        {"at-once.log", false, 64 * m, {8 * m, 16 * m, 16 * m}},
        {"tail.log", true, 64 * m, {8 * m, 16 * m, 16 * m}},
        {"short-of-room.log", true, 8 * m, {8 * m, 8 * m, 8 * m, 8 * m, 8 * m}},
    };
    for (const auto& c : cases) {
        const std::string path = tree.Path(c.Name);
        tree.File(c.Name, content);
        test::SyncFile(path);
        std::vector<std::uint64_t> admitted;
        const os::TRewriteGate gate = [&](std::uint64_t bytes) {
            if (bytes > c.Room) {
                return os::TCompressResult{TCompressRefusal::crNoRoom, ENOSPC};
            }
            admitted.push_back(bytes);
            return os::TCompressResult{};
        };
        std::unique_ptr<os::IRewriteTail> tail;
        ASSERT_TRUE(os::RewriteFile(path, nullptr, os::TRewriteKind::rkCompress, gate,
                                    c.Tail ? &tail : nullptr)
                        .Ok())
            << c.Name;
        ASSERT_EQ(tail != nullptr, c.Tail) << c.Name;
        if (tail) {
            ASSERT_TRUE(tail->Finish().Ok()) << c.Name;
        }
        EXPECT_EQ(admitted, c.Admitted) << c.Name;
        ExpectCompressedIntact(path, content);
    }
}

// A listed file deeper than any path the system takes at once is still reached, a folder
// at a time, and only that file is rewritten.
TEST(CompressFile, ReachesAFileDeeperThanAnyPath) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(256 * 1024);
    const std::string deepest = tree.DeepTree(24, test::UtcSeconds(2001, 1, 1), content);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    const os::TUniqueFd before = os::OpenLongPath(deepest, O_RDONLY);
    ASSERT_TRUE(before);
    struct stat st {};
    ASSERT_EQ(::fstat(before.Get(), &st), 0);
    const os::TFileId id{st.st_dev, st.st_ino};

    ASSERT_TRUE(Check(deepest, &id).Ok());
    ASSERT_TRUE(CompressFile(deepest, &id).Ok());
    os::TExtentState state;
    ASSERT_TRUE(os::ReadExtentState(before.Get(), state, os::TExtentRead::erWhole, true));
    EXPECT_GT(state.DataExtents, 0u);
    EXPECT_EQ(state.Encoded, state.DataExtents);
    std::string read(content.size() + 1, '\0');
    EXPECT_EQ(::pread(before.Get(), read.data(), read.size(), 0),
              static_cast<ssize_t>(content.size()));
    read.resize(content.size());
    EXPECT_EQ(read, content);
    // A folder on the way is not a file, whatever its depth.
    EXPECT_EQ(Refusal(deepest.substr(0, deepest.rfind('/'))), TCompressRefusal::crNotRegular);
}

// A link is never followed: the rewrite must not reach outside the folder it was asked in.
// A file swapped for a link after the scan is told apart from a link that was there.
TEST(CompressFile, NeverFollowsALinkAndLeavesItsTargetAsItWas) {
    REQUIRE_BTRFS(volume);
    test::TTempTree outside(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    outside.File("target", content);
    test::SyncFile(outside.Path("target"));
    const os::TFileId targetId = IdOf(outside.Path("target"));
    tree.File("swapped", content);
    const os::TFileId scanned = IdOf(tree.Path("swapped"));
    ASSERT_EQ(::unlink(tree.Path("swapped").c_str()), 0);
    tree.Link("swapped", outside.Path("target"));
    tree.Link("link", outside.Path("target"));
    struct stat before {};
    ASSERT_EQ(::stat(outside.Path("target").c_str(), &before), 0);
    const auto flagsBefore = test::InodeFlags(outside.Path("target"));

    EXPECT_EQ(Refusal(tree.Path("swapped"), &scanned), TCompressRefusal::crReplaced);
    EXPECT_EQ(Refusal(tree.Path("link"), &targetId), TCompressRefusal::crLink);
    EXPECT_EQ(Refusal(tree.Path("link")), TCompressRefusal::crLink);

    struct stat after {};
    ASSERT_EQ(::stat(outside.Path("target").c_str(), &after), 0);
    EXPECT_EQ(test::InodeFlags(outside.Path("target")), flagsBefore);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(test::Extents(outside.Path("target")).Encoded, 0);
    EXPECT_EQ(test::ReadAll(outside.Path("target")), content);
}

// Each reason a file on btrfs is refused, and the file stays as it was.
TEST(CompressFile, RefusesWithItsReasonOnBtrfsAndKeepsTheFile) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    // nodatacow can only be set while a file is empty.
    tree.File("nocow");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("nocow"), FS_NOCOW_FL));
    tree.File("nocow", content);
    tree.File("read-only", content);
    tree.Chmod("read-only", 0444);
    tree.Folder("folder");
    tree.Fifo("pipe");
    tree.Link("dangling", tree.Path("gone"));
    tree.File("original", content);
    test::SyncFile(tree.Path("original"));
    ASSERT_TRUE(test::Reflink(tree.Path("original"), tree.Path("reflinked")));
    tree.File("replaced", content);
    const os::TFileId replacedId = IdOf(tree.Path("replaced"));
    ASSERT_EQ(::rename(tree.Path("original").c_str(), tree.Path("replaced").c_str()), 0);
    ASSERT_EQ(::mknod(tree.Path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);

    const struct {
        const char* Name;
        TCompressRefusal Expected;
        const os::TFileId* Scanned;
    } cases[] = {
        {"nocow", TCompressRefusal::crNoCow, nullptr},
        {"read-only", TCompressRefusal::crReadOnlyFile, nullptr},
        {"folder", TCompressRefusal::crNotRegular, nullptr},
        {"pipe", TCompressRefusal::crNotRegular, nullptr},
        {"device", TCompressRefusal::crNotRegular, nullptr},
        {"dangling", TCompressRefusal::crLink, nullptr},
        {"missing", TCompressRefusal::crMissing, nullptr},
        {"reflinked", TCompressRefusal::crShared, nullptr},
        // The reflink's source, now under the name of a file the scan saw.
        {"replaced", TCompressRefusal::crReplaced, &replacedId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = tree.Path(c.Name);
        const auto before = test::InodeFlags(path);
        EXPECT_EQ(Refusal(path, c.Scanned), c.Expected);
        EXPECT_FALSE(os::CompressRefusalText({c.Expected, 0}).empty());
        const auto after = test::InodeFlags(path);
        EXPECT_EQ(before, after);
        if (after) {
            EXPECT_EQ(*after & FS_COMPR_FL, 0);
        }
    }
    for (const char* name : {"nocow", "read-only", "reflinked", "replaced"}) {
        EXPECT_EQ(test::ReadAll(tree.Path(name)), content) << name;
        EXPECT_EQ(test::Extents(tree.Path(name)).Encoded, 0) << name;
    }
    EXPECT_EQ(os::CompressRefusalText({TCompressRefusal::crShared, 0}),
              "It shares its data with a snapshot or a copy; compressing it would take more "
              "space.");
    EXPECT_EQ(os::CompressRefusalText({TCompressRefusal::crSystem, ENOSPC}),
              "The system refused: No space left on device.");
}

// A special file is refused before anything opens it: a reader waiting on a pipe would be
// woken by any open for writing, as a tape rewinds on open.
TEST(CompressFile, DecidesOnTheTypeBeforeOpening) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    tree.Fifo("pipe");
    const std::string pipe = tree.Path("pipe");
    const pid_t reader = ::fork();
    if (reader == 0) {
        const int fd = ::open(pipe.c_str(), O_RDONLY); // blocks until a writer opens
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ASSERT_GT(reader, 0);
    // Wait until the reader sits in its open.
    const std::string syscall = "/proc/" + std::to_string(reader) + "/syscall";
    const std::string inOpen = std::to_string(SYS_openat) + " ";
    bool waiting = false;
    for (int i = 0; i < 1000 && !waiting; ++i) {
        waiting = test::ReadAll(syscall).rfind(inOpen, 0) == 0;
        if (!waiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_TRUE(waiting) << "the reader never reached its open";
    EXPECT_EQ(CompressFile(pipe, nullptr).Refusal, TCompressRefusal::crNotRegular);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    EXPECT_EQ(::waitpid(reader, &status, WNOHANG), 0) << "the pipe was opened for writing";
    // Let the reader go.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    if (writer >= 0) {
        ::close(writer);
    }
}

// Snapshots share every extent with their source; a read-only one refuses any change, and so
// does a read-only mount.
TEST(CompressFile, RefusesSnapshotsAndReadOnlyMounts) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    const test::TSubvolume home = test::TSubvolume::Create(tree.Path("home"));
    tree.File("home/notes.txt", content);
    test::SyncFile(tree.Path("home/notes.txt"));
    const test::TSubvolume snapshot =
        test::TSubvolume::Snapshot(home.Path(), tree.Path("snapshot"), false);
    const test::TSubvolume frozen =
        test::TSubvolume::Snapshot(home.Path(), tree.Path("frozen"), true);
    tree.Folder("bound");
    const test::TReadOnlyBind bound(tree.Path("home"), tree.Path("bound"));
    ASSERT_TRUE(bound.Mounted());

    EXPECT_EQ(Refusal(tree.Path("snapshot/notes.txt")), TCompressRefusal::crShared);
    EXPECT_EQ(Refusal(tree.Path("home/notes.txt")), TCompressRefusal::crShared);
    EXPECT_EQ(Refusal(tree.Path("frozen/notes.txt")), TCompressRefusal::crReadOnlyVolume);
    EXPECT_EQ(Refusal(tree.Path("bound/notes.txt")), TCompressRefusal::crReadOnlyVolume);
    for (const char* f : {"home/notes.txt", "snapshot/notes.txt", "frozen/notes.txt"}) {
        EXPECT_EQ(test::Extents(tree.Path(f)).Encoded, 0) << f;
        EXPECT_EQ(*test::InodeFlags(tree.Path(f)) & FS_COMPR_FL, 0) << f;
        EXPECT_EQ(test::ReadAll(tree.Path(f)), content) << f;
    }
}

// Block `index` of the large file: compressible text that names its block.
std::string Block(const std::string& text, std::size_t index) {
    std::string block = text;
    const std::string name = "block " + std::to_string(index) + "\n";
    block.replace(0, name.size(), name);
    return block;
}

// A rewrite killed half-way loses nothing: btrfs writes the new extents beside the old ones.
TEST(CompressFile, AKilledRewriteLeavesTheDataIntact) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    constexpr std::size_t kBlock = 16 * kMiB;
    constexpr std::size_t kBlocks = 64; // 1 GiB
    const std::string path = tree.Path("large");
    const std::string text = test::CompressibleText(kBlock);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        for (std::size_t b = 0; b < kBlocks; ++b) {
            const std::string block = Block(text, b);
            ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        }
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
    }
    const os::TFileId id = IdOf(path);
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(CompressFile(path, &id).Ok() ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // The flag is set just before the rewrite starts; let it get some way.
    for (int i = 0; i < 2000; ++i) {
        const auto flags = test::InodeFlags(path);
        if (flags && (*flags & FS_COMPR_FL) != 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the rewrite ended before it could be killed";

    // Read back from disk, not from the cache.
    test::DropCachedData(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string read(kBlock, '\0');
    for (std::size_t b = 0; b < kBlocks; ++b) {
        ASSERT_EQ(::pread(fd, read.data(), kBlock, static_cast<off_t>(b * kBlock)),
                  static_cast<ssize_t>(kBlock));
        ASSERT_TRUE(read == Block(text, b)) << "block " << b << " changed";
    }
    char more = 0;
    EXPECT_EQ(::pread(fd, &more, 1, static_cast<off_t>(kBlocks * kBlock)), 0);
    ::close(fd);
    // Partly rewritten: the flag is set, but the file does not count as compressed.
    const test::TExtentReport extents = test::Extents(path);
    if (extents.Encoded < extents.Extents) {
        os::TFileInformation info;
        os::TLocalFileSystem fs;
        ASSERT_TRUE(fs.FileInformation(path, info));
        EXPECT_FALSE(fs.HeldCompressed(path, info));
    }
}

TEST(CompressFile, ClearsANeverCompressMark) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("marked", content);
    test::SyncFile(tree.Path("marked"));
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("marked"), FS_NOCOMP_FL));
    ASSERT_TRUE(CompressFile(tree.Path("marked"), nullptr).Ok());
    ExpectCompressedIntact(tree.Path("marked"), content);
    EXPECT_EQ(*test::InodeFlags(tree.Path("marked")) & FS_NOCOMP_FL, 0);
}

// Other file systems answer no and leave flags, times and content as they were.
void ExpectRefusedUntouched(const std::string& volume) {
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("notes.txt", content);
    test::SyncFile(tree.Path("notes.txt"));
    const std::string path = tree.Path("notes.txt");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto flagsBefore = test::InodeFlags(path);

    EXPECT_EQ(Refusal(path), TCompressRefusal::crNotBtrfs);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(test::InodeFlags(path), flagsBefore);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(test::ReadAll(path), content);
}

TEST(CompressFile, RefusesOnExt4) {
    const std::string volume = test::Ext4Dir();
    if (volume.empty()) {
        GTEST_SKIP() << "no ext4 test volume (DORMAVIK_EXT4_DIR unset)";
    }
    ExpectRefusedUntouched(volume);
}

TEST(CompressFile, RefusesOnTmpfs) {
    test::TTmpfsMount tmpfs;
    if (!tmpfs.Mounted()) {
        GTEST_SKIP() << "no tmpfs: " << tmpfs.Error();
    }
    ExpectRefusedUntouched(tmpfs.Dir());
}

// Runs CompressFile as an ordinary user in a child process: the refusal's number (0 for
// success), or -1 when that user cannot even see the file.
int CompressAsUser(const std::string& path, uid_t uid, gid_t gid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            ::_exit(3);
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(CompressFile(path, nullptr).Refusal));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    const int code = WEXITSTATUS(status);
    return code < 100 ? code : -1;
}

TEST(CompressFile, OnlyForAUserWhoMayWriteTheFile) {
    REQUIRE_BTRFS(volume);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    test::TTempTree tree(volume);
    ::chmod(tree.Root().c_str(), 0755);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("theirs", content);
    tree.File("mine", content);
    ASSERT_EQ(::chown(tree.Path("mine").c_str(), kNobody, kNobody), 0);

    const int theirs = CompressAsUser(tree.Path("theirs"), kNobody, kNobody);
    if (theirs == -1) {
        GTEST_SKIP() << "an ordinary user cannot reach " << tree.Root()
                     << ": a parent folder is closed to others";
    }
    EXPECT_EQ(theirs, static_cast<int>(TCompressRefusal::crNotPermitted));
    EXPECT_EQ(*test::InodeFlags(tree.Path("theirs")) & FS_COMPR_FL, 0);
    EXPECT_EQ(CompressAsUser(tree.Path("mine"), kNobody, kNobody), 0);
    ExpectCompressedIntact(tree.Path("mine"), content);
}

} // namespace
