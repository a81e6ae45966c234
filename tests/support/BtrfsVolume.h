// btrfs features for tests on the real test volume: subvolumes and snapshots that remove
// themselves, reflinked copies, read-only bind mounts, and what compsize measures.
#pragma once

#include <cstdint>
#include <string>

namespace test {

// Runs a shell command; its exit status (0 for success).
int RunCommand(const std::string& command);

// A subvolume (or snapshot) that is deleted when this object goes.
class TSubvolume {
public:
    // A new empty subvolume at `path`.
    static TSubvolume Create(const std::string& path);
    // A snapshot of the subvolume `source` at `path`.
    static TSubvolume Snapshot(const std::string& source, const std::string& path, bool readOnly);
    TSubvolume(TSubvolume&& other) noexcept;
    TSubvolume& operator=(TSubvolume&&) = delete;
    TSubvolume(const TSubvolume&) = delete;
    ~TSubvolume();
    const std::string& Path() const { return path_; }

private:
    explicit TSubvolume(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// `source` bound read-only at `target` (a folder) while this object lives.
class TReadOnlyBind {
public:
    TReadOnlyBind(const std::string& source, const std::string& target);
    ~TReadOnlyBind();
    TReadOnlyBind(const TReadOnlyBind&) = delete;
    TReadOnlyBind& operator=(const TReadOnlyBind&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

// A btrfs volume of its own in a sparse loop image, for measures no other test may disturb
// (free space). Unmounted and removed when this object goes. Needs root.
class TLoopBtrfs {
public:
    explicit TLoopBtrfs(const std::string& size = "512M");
    ~TLoopBtrfs();
    TLoopBtrfs(const TLoopBtrfs&) = delete;
    TLoopBtrfs& operator=(const TLoopBtrfs&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Dir() const { return dir_; }
    const std::string& Error() const { return error_; }

private:
    std::string work_;
    std::string dir_;
    std::string error_;
    bool mounted_ = false;
};

// A copy that shares every extent of `source` (FICLONE); false when refused.
bool Reflink(const std::string& source, const std::string& copy);

// compsize's totals for a file or tree, in bytes; all zero when it could not be run.
struct TCompsize {
    std::uint64_t DiskUsage = 0;
    std::uint64_t Uncompressed = 0;
    std::uint64_t Referenced = 0;
};
TCompsize Compsize(const std::string& path);

class TTempTree;
// Three files of `tree` on btrfs, each holding `content`: "flagged-late" (flagged after its
// data was written, so held as it is), "unflagged" (written compressed, then unflagged, as
// a compress=zstd mount leaves files) and "plain". False when a flag could not be set.
bool MakeHeldStateFiles(TTempTree& tree, const std::string& content);

// Writes the file's data and drops it from the page cache, so the next read comes from disk.
void DropCachedData(const std::string& path);

} // namespace test
