// The extent map on real volumes: what is held compressed and what is shared.
#include "platform/os/ExtentState.h"

#include "platform/os/LocalFileSystem.h"
#include "platform/os/UniqueFd.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

os::TExtentState StateOf(const std::string& path, os::TExtentRead how) {
    const os::TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    os::TExtentState state;
    EXPECT_TRUE(fd && os::ReadExtentState(fd.Get(), state, how, true)) << path;
    return state;
}

TEST(ReadExtentState, CountsEncodedAndSharedExtents) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    // 4 MiB in one extent, not compressed; its reflinked copy shares it.
    tree.File("plain", test::CompressibleText(4 * kMiB));
    test::SyncFile(tree.Path("plain"));
    ASSERT_TRUE(test::Reflink(tree.Path("plain"), tree.Path("copy")));
    // Compressed extents hold at most 128 KiB each.
    tree.File("packed");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("packed"), FS_COMPR_FL));
    tree.File("packed", test::CompressibleText(4 * kMiB));
    // Preallocated space holds no data.
    tree.File("reserved");
    {
        const os::TUniqueFd fd(::open(tree.Path("reserved").c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::fallocate(fd.Get(), 0, 0, static_cast<off_t>(kMiB)), 0);
    }

    const os::TExtentState plain = StateOf(tree.Path("plain"), os::TExtentRead::erWhole);
    EXPECT_GT(plain.DataExtents, 0u);
    EXPECT_EQ(plain.Shared, plain.DataExtents);
    EXPECT_EQ(plain.Encoded, 0u);
    EXPECT_EQ(plain.DataBytes, 4 * kMiB);
    EXPECT_FALSE(plain.AllEncoded());

    const os::TExtentState packed = StateOf(tree.Path("packed"), os::TExtentRead::erWhole);
    EXPECT_GT(packed.DataExtents, 1u);
    EXPECT_EQ(packed.Encoded, packed.DataExtents);
    EXPECT_EQ(packed.EncodedBytes, 4 * kMiB);
    EXPECT_EQ(packed.Shared, 0u);
    EXPECT_TRUE(packed.AllEncoded());

    // The early stops look no further than they must.
    EXPECT_EQ(StateOf(tree.Path("plain"), os::TExtentRead::erUntilUnencoded).DataExtents, 1u);
    EXPECT_EQ(StateOf(tree.Path("copy"), os::TExtentRead::erUntilShared).Shared, 1u);

    const os::TExtentState reserved = StateOf(tree.Path("reserved"), os::TExtentRead::erWhole);
    EXPECT_EQ(reserved.DataExtents, 0u);
    EXPECT_FALSE(reserved.AllEncoded());
}

// The compressed attribute as the walk reads it: how the data is held, not the flag.
TEST(HeldCompressed, ReadsTheExtentsNotTheFlag) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(kMiB);
    ASSERT_TRUE(test::MakeHeldStateFiles(tree, content));
    // No data extents: the flag keeps its meaning.
    tree.File("empty-flagged");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("empty-flagged"), FS_COMPR_FL));

    const struct {
        const char* Name;
        bool Held;
    } cases[] = {
        {"flagged-late", false}, {"unflagged", true}, {"empty-flagged", true}, {"plain", false}};
    const auto folder = os::TLocalFolder::Open(tree.Root() + "/");
    ASSERT_NE(folder, nullptr);
    os::TLocalFileSystem fs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        struct stat before {};
        ASSERT_EQ(::stat(tree.Path(c.Name).c_str(), &before), 0);
        os::TFileInformation info;
        ASSERT_TRUE(folder->FileInformation(c.Name, info));
        EXPECT_TRUE(info.VolumeKnown && info.OnBtrfs);
        EXPECT_EQ(fs.HeldCompressed(tree.Path(c.Name), info), c.Held);
        ASSERT_TRUE(fs.FileInformation(tree.Path(c.Name), info));
        EXPECT_EQ(fs.HeldCompressed(tree.Path(c.Name), info), c.Held);
        struct stat after {};
        ASSERT_EQ(::stat(tree.Path(c.Name).c_str(), &after), 0);
        EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
        EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
    }
}

TEST(HeldCompressed, MapsOnlyTheRegularFileTheWalkSaw) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    ASSERT_TRUE(test::MakeHeldStateFiles(tree, test::CompressibleText(kMiB)));
    os::TLocalFileSystem fs;
    os::TFileInformation info;
    ASSERT_TRUE(fs.FileInformation(tree.Path("unflagged"), info));
    ASSERT_TRUE(fs.HeldCompressed(tree.Path("unflagged"), info)) << "held compressed, not flagged";
    // A link to it is not followed, and a pipe that took its place is not waited on: both
    // keep the flag.
    ASSERT_EQ(::symlink(tree.Path("unflagged").c_str(), tree.Path("link").c_str()), 0);
    EXPECT_FALSE(fs.HeldCompressed(tree.Path("link"), info));
    ASSERT_EQ(::rename(tree.Path("unflagged").c_str(), tree.Path("moved").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.Path("unflagged").c_str(), 0600), 0);
    EXPECT_FALSE(fs.HeldCompressed(tree.Path("unflagged"), info));
    // Another regular file in its place is not the one the walk saw.
    ASSERT_EQ(::rename(tree.Path("plain").c_str(), tree.Path("unflagged").c_str()), 0);
    EXPECT_FALSE(fs.HeldCompressed(tree.Path("unflagged"), info));
    EXPECT_TRUE(fs.HeldCompressed(tree.Path("moved"), info));
}

} // namespace
