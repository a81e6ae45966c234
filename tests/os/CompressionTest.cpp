// The compression request on real volumes: btrfs compresses, every other file system refuses
// and keeps the file as it was.
#include "platform/os/Compression.h"

#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

#define REQUIRE_BTRFS(dir)                                                                         \
    const std::string dir = test::BtrfsDir();                                                      \
    if (dir.empty()) {                                                                             \
        GTEST_SKIP() << "no btrfs test volume (DORMAVIK_BTRFS_DIR unset; run under "               \
                        "scripts/with-volumes as root)";                                           \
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

    ASSERT_TRUE(os::CompressFile(tree.Path("notes.txt")));
    ExpectCompressedIntact(tree.Path("notes.txt"), content);
    // Asking again for a compressed file is answered yes.
    EXPECT_TRUE(os::CompressFile(tree.Path("notes.txt")));
    ExpectCompressedIntact(tree.Path("notes.txt"), content);
}

TEST(CompressFile, FollowsALinkToItsTarget) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("target", content);
    test::SyncFile(tree.Path("target"));
    tree.Link("link", tree.Path("target"));
    ASSERT_TRUE(os::CompressFile(tree.Path("link")));
    ExpectCompressedIntact(tree.Path("target"), content);
}

TEST(CompressFile, ClearsANeverCompressMark) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    tree.File("marked", content);
    test::SyncFile(tree.Path("marked"));
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("marked"), FS_NOCOMP_FL));
    ASSERT_TRUE(os::CompressFile(tree.Path("marked")));
    ExpectCompressedIntact(tree.Path("marked"), content);
    EXPECT_EQ(*test::InodeFlags(tree.Path("marked")) & FS_NOCOMP_FL, 0);
}

TEST(CompressFile, RefusesOnBtrfsWithoutChangingTheFile) {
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

    for (const std::string name : {"nocow", "read-only", "folder", "pipe", "dangling", "missing"}) {
        SCOPED_TRACE(name);
        const std::string path = tree.Path(name);
        const auto before = test::InodeFlags(path);
        EXPECT_FALSE(os::CompressFile(path));
        const auto after = test::InodeFlags(path);
        EXPECT_EQ(before, after);
        if (after) {
            EXPECT_EQ(*after & FS_COMPR_FL, 0);
        }
    }
    EXPECT_EQ(test::ReadAll(tree.Path("nocow")), content);
    EXPECT_EQ(test::ReadAll(tree.Path("read-only")), content);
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

    EXPECT_FALSE(os::CompressFile(path));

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

// Runs CompressFile as an ordinary user in a child process; -1 when that user cannot even
// see the file.
int CompressAsUser(const std::string& path, uid_t uid, gid_t gid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            ::_exit(3);
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            ::_exit(2);
        }
        ::_exit(os::CompressFile(path) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    const int code = WEXITSTATUS(status);
    return code <= 1 ? code : -1;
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
    EXPECT_EQ(theirs, 0);
    EXPECT_EQ(*test::InodeFlags(tree.Path("theirs")) & FS_COMPR_FL, 0);
    EXPECT_EQ(CompressAsUser(tree.Path("mine"), kNobody, kNobody), 1);
    ExpectCompressedIntact(tree.Path("mine"), content);
}

} // namespace
