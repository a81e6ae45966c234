// The mount a folder lies on and whether it records access times.
#include "platform/os/MountFlags.h"

#include "tests/support/TempTree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Rows follow the kernel's mountinfo layout: the mount point is the fifth field, and the type
// comes after the lone dash. The shared:5 row has an extra field before the dash, so the type
// cannot be found by counting from the start. A blank inside a mount point is written as \040.
// /mnt/a appears twice, and its second row is the later mount.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "40 28 0:40 / /mnt/a rw,noatime shared:5 - ext4 /dev/loop1 rw\n"
    "41 28 0:41 / /mnt/ab rw,relatime - btrfs /dev/loop2 rw\n"
    "42 28 0:42 / /mnt/with\\040blank rw,relatime - vfat /dev/sdb1 rw\n"
    "43 40 0:43 / /mnt/a/inner rw,relatime - tmpfs tmpfs rw\n"
    "44 28 0:44 / /mnt/a rw,relatime - xfs /dev/loop3 rw\n";

TEST(MountFlagsTest, TheMountIsTheLongestMountPointOnThePath) {
    struct Case {
        const char* path;
        const char* mountPoint;
        const char* type;
    };
    const Case cases[] = {
        {"/", "/", "ext4"},
        {"/home/user/Documents", "/", "ext4"},
        {"/mnt/ab/x", "/mnt/ab", "btrfs"},
        {"/mnt/abc", "/", "ext4"},   // a name that only begins alike
        {"/mnt/a", "/mnt/a", "xfs"}, // mounted over: the last one counts
        {"/mnt/a/inner/deep", "/mnt/a/inner", "tmpfs"},
        {"/mnt/with blank/f", "/mnt/with blank", "vfat"},
    };
    // /mnt/abc starts with the text /mnt/ab but goes on without a slash, so that row must not
    // match and the path falls back to the root mount.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<os::TMountFlags> m = os::ParseMountInfo(kMountInfo, c.path);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->MountPoint, c.mountPoint);
        EXPECT_EQ(m->Type, c.type);
    }
    // An empty table and lines with too few fields give no value, not a default mount.
    EXPECT_FALSE(os::ParseMountInfo("", "/x").has_value());
    EXPECT_FALSE(os::ParseMountInfo("garbage\n1 2\n", "/x").has_value());
}

TEST(MountFlagsTest, AVolumeMountedNoatimeRecordsNoAccessTimes) {
    const char* noatime = std::getenv("DORMAVIK_NOATIME_DIR");
    const std::string relatime = test::Ext4Dir();
    if (noatime == nullptr || *noatime == '\0' || relatime.empty()) {
        GTEST_SKIP() << "needs the test volumes (DORMAVIK_NOATIME_DIR, DORMAVIK_EXT4_DIR); run "
                        "under scripts/with-volumes";
    }
    struct Case {
        std::string dir;
        bool records;
    };
    // Both volumes must be ext4, so the mount option is the difference that the flag has to show.
    for (const Case& c : {Case{noatime, false}, Case{relatime, true}}) {
        SCOPED_TRACE(c.dir);
        test::TTempTree tree(c.dir);
        tree.Folder("sub/deeper");
        // The folder asked about lies below the volume's root, so the answer has to come from the
        // mount above it. The volume directory is compared as text and must be spelled just as the
        // mount table has it.
        const std::optional<os::TMountFlags> m = os::MountFlagsOf(tree.Path("sub/deeper"));
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->MountPoint, c.dir);
        EXPECT_EQ(m->Type, "ext4");
        EXPECT_EQ(m->RecordsAccessTimes, c.records);
    }
    EXPECT_FALSE(os::MountFlagsOf("/no/such/folder").has_value());
}

} // namespace
