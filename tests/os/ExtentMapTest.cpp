// The one reader of a file's extent map, on a real btrfs volume: a map longer than one
// request, a range inside the file, and a descriptor the file system cannot map.
#include "platform/os/linux/ExtentMap.h"

#include "platform/os/UniqueFd.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::vector<os::TMappedExtent> ExtentsOf(int fd, std::uint64_t start, std::uint64_t end) {
    std::vector<os::TMappedExtent> extents;
    os::TExtentMap map(fd, start, end);
    os::TMappedExtent e;
    while (map.Next(e)) {
        extents.push_back(e);
    }
    EXPECT_FALSE(map.Failed());
    return extents;
}

TEST(TExtentMap, ReadsEveryExtentOnceAcrossRequestsAndWithinARange) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    // Compressed extents hold at most 128 KiB: 24 MiB make 192, more than one request holds.
    tree.File("packed");
    ASSERT_TRUE(test::SetInodeFlags(tree.Path("packed"), FS_COMPR_FL));
    tree.File("packed", test::CompressibleText(24 * kMiB));
    test::SyncFile(tree.Path("packed"));
    const os::TUniqueFd fd(::open(tree.Path("packed").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);

    const std::vector<os::TMappedExtent> whole = ExtentsOf(fd.Get(), 0, FIEMAP_MAX_OFFSET);
    ASSERT_GT(whole.size(), 128u);
    std::uint64_t at = 0;
    for (const os::TMappedExtent& e : whole) {
        EXPECT_EQ(e.Logical, at) << "no extent twice, none left out";
        EXPECT_NE(e.Flags & FIEMAP_EXTENT_ENCODED, 0u);
        at = e.Logical + e.Length;
    }
    EXPECT_EQ(at, 24 * kMiB);
    EXPECT_NE(whole.back().Flags & FIEMAP_EXTENT_LAST, 0u);

    // A range that starts and ends inside extents: those that overlap it, no more.
    const std::uint64_t from = 8 * kMiB + 1000;
    const std::uint64_t to = 16 * kMiB + 1000;
    const std::vector<os::TMappedExtent> piece = ExtentsOf(fd.Get(), from, to);
    ASSERT_FALSE(piece.empty());
    EXPECT_LE(piece.front().Logical, from);
    EXPECT_GT(piece.front().Logical + piece.front().Length, from);
    EXPECT_LT(piece.back().Logical, to);
    EXPECT_GE(piece.back().Logical + piece.back().Length, to);
    for (std::size_t i = 1; i < piece.size(); ++i) {
        EXPECT_EQ(piece[i].Logical, piece[i - 1].Logical + piece[i - 1].Length);
    }
}

TEST(TExtentMap, SaysWhenTheFileSystemCannotMap) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const os::TUniqueFd readEnd(ends[0]);
    const os::TUniqueFd writeEnd(ends[1]);
    os::TExtentMap map(readEnd.Get());
    os::TMappedExtent e;
    EXPECT_FALSE(map.Next(e));
    EXPECT_TRUE(map.Failed());
    EXPECT_NE(errno, 0);
    // Nothing more after a failure, and no second request.
    EXPECT_FALSE(map.Next(e));
}

} // namespace
