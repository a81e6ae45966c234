// A temporary folder tree for file-system tests, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Seconds since 1970 of a UTC date and time (any year).
std::int64_t UtcSeconds(long long year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0);

class TTempTree {
public:
    // A fresh folder under `parent` (by default $TMPDIR or /tmp).
    explicit TTempTree(const std::string& parent = {});
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    // The tree's folder, without a trailing "/".
    const std::string& Root() const { return root_; }
    // Root() + "/" + relative.
    std::string Path(std::string_view relative) const;

    // Each creates the missing folders on the way. Names are bytes.
    void File(std::string_view relative, std::string_view content = {});
    void Folder(std::string_view relative);
    void Link(std::string_view relative, const std::string& target);
    void Fifo(std::string_view relative);
    // Sets the last access (UTC seconds and nanoseconds) and leaves the modification time.
    void SetAccessTime(std::string_view relative, std::int64_t seconds,
                       std::int64_t nanoseconds = 0);
    // A file of `size` bytes that takes no disk space.
    void SparseFile(std::string_view relative, std::uint64_t size);
    void Chmod(std::string_view relative, unsigned mode);
    // `levels` nested folders of 200-byte names, each made relative to the one above (no
    // path reaches that deep), with a file "file<level>" holding `content` in each, last
    // accessed at `accessSeconds`. Returns the deepest file's path.
    std::string DeepTree(int levels, std::int64_t accessSeconds, std::string_view content = {});

private:
    void MakeParents(std::string_view relative);

    std::string root_;
};

// A tmpfs mounted on a temporary folder while this object lives; needs root.
class TTmpfsMount {
public:
    TTmpfsMount();
    ~TTmpfsMount();
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Dir() const { return dir_; }
    const std::string& Error() const { return error_; }

private:
    std::string dir_;
    std::string error_;
    bool mounted_ = false;
};

// The mount point of a test volume handed over by scripts/with-volumes, or empty.
std::string BtrfsDir();
// In a test: `dir` is the btrfs test volume, or the test is skipped, saying why.
#define REQUIRE_BTRFS(dir)                                                                         \
    const std::string dir = test::BtrfsDir();                                                      \
    if (dir.empty()) {                                                                             \
        GTEST_SKIP() << "no btrfs test volume (DORMAVIK_BTRFS_DIR unset; run under "               \
                        "scripts/with-volumes as root)";                                           \
    }
std::string Ext4Dir();
// The volumes at hand that store access times far from now (years beyond 9999): the
// given tmpfs when it is mounted, and the btrfs test volume.
std::vector<std::string> FarTimeVolumes(const TTmpfsMount& tmpfs);

} // namespace test
