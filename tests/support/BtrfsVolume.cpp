/*
 * Sets up btrfs state for tests, partly by running command-line tools through the shell and partly
 * by direct system calls. Paths pass through Quoted before they join a command, and a tool's
 * failure shows in its exit status or, for Compsize, in missing output. The three classes undo in
 * their destructors what they set up, so objects that lie inside one another must be destroyed
 * innermost first. The file helpers depend on the order of writing, syncing and flagging, because
 * btrfs decides on compression when data is written out.
 */
#include "tests/support/BtrfsVolume.h"

#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace test {

namespace {

// Inside single quotes the shell expands nothing, so just the quote itself needs care: it closes
// the text, adds an escaped quote and opens it again. it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Collects standard output alone. The exit status is dropped, so a command that fails without
// printing looks the same as one that could not start: empty text.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return {};
    }
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
        out += buffer.data();
    }
    return out;
}

} // namespace

// Gives -1 when the shell did not exit normally, for example when a signal ended it. A command the
// shell cannot find gives 127.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TSubvolume TSubvolume::Create(const std::string& path) {
    if (RunCommand("btrfs -q subvolume create " + Quoted(path) + " >/dev/null") != 0) {
        throw std::runtime_error("btrfs subvolume create " + path);
    }
    return TSubvolume(path);
}

TSubvolume TSubvolume::Snapshot(const std::string& source, const std::string& path, bool readOnly) {
    if (RunCommand(std::string("btrfs -q subvolume snapshot ") + (readOnly ? "-r " : "") +
                   Quoted(source) + " " + Quoted(path) + " >/dev/null") != 0) {
        throw std::runtime_error("btrfs subvolume snapshot " + path);
    }
    return TSubvolume(path);
}

TSubvolume::TSubvolume(TSubvolume&& other) noexcept : path_(std::move(other.path_)) {
    // An empty path means nothing to delete. A moved-from string may keep its text, and then both
    // objects would delete the subvolume.
    other.path_.clear();
}

TSubvolume::~TSubvolume() {
    if (!path_.empty()) {
        RunCommand("btrfs -q subvolume delete " + Quoted(path_) + " >/dev/null 2>&1");
    }
}

TReadOnlyBind::TReadOnlyBind(const std::string& source, const std::string& target)
    : target_(target) {
    // A refused bind does not throw: Mounted() stays false for the test to check.
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return;
    }
    mounted_ = true;
    // A plain bind ignores MS_RDONLY, so making it read-only takes a second call that remounts it.
    if (::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        throw std::runtime_error(std::string("remount read-only: ") + std::strerror(errno));
    }
}

TReadOnlyBind::~TReadOnlyBind() {
    // A plain unmount fails while something still uses the mount; the lazy one then takes it out
    // of the tree at once.
    if (mounted_ && ::umount2(target_.c_str(), 0) != 0) {
        ::umount2(target_.c_str(), MNT_DETACH);
    }
}

TLoopBtrfs::TLoopBtrfs(const std::string& size) {
    if (::geteuid() != 0) {
        error_ = "a loop volume needs root";
        return;
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/dormavik-loop.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    // Set before the later steps can fail, so that the destructor removes the folder even when no
    // volume was mounted.
    work_ = pattern;
    dir_ = work_ + "/mnt";
    const std::string image = work_ + "/btrfs.img";
    if (RunCommand("truncate -s " + size + " " + Quoted(image) + " && mkfs.btrfs -q -f " +
                   Quoted(image) + " >/dev/null 2>&1 && mkdir " + Quoted(dir_) +
                   " && mount -o loop " + Quoted(image) + " " + Quoted(dir_)) != 0) {
        error_ = "could not make and mount a btrfs loop image in " + work_;
        return;
    }
    mounted_ = true;
}

TLoopBtrfs::~TLoopBtrfs() {
    // Unmounting comes before the removal, which would otherwise walk into the mounted volume.
    if (mounted_ && ::umount2(dir_.c_str(), 0) != 0) {
        ::umount2(dir_.c_str(), MNT_DETACH);
    }
    if (!work_.empty()) {
        RunCommand("rm -rf " + Quoted(work_));
    }
}

// `copy` must not exist yet (O_EXCL), and the clone is tried only when both files opened.
bool Reflink(const std::string& source, const std::string& copy) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool ok = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    if (in >= 0) {
        ::close(in);
    }
    if (out >= 0) {
        ::close(out);
    }
    return ok;
}

TCompsize Compsize(const std::string& path) {
    // "TOTAL  <perc>  <disk usage>  <uncompressed>  <referenced>", bytes with -b.
    std::istringstream lines(Output("compsize -b " + Quoted(path) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type, percent;
        TCompsize size;
        // Headings and the lines for single compression types fail this test. "TOTAL 25% 1024 4096
        // 4096" gives a DiskUsage of 1024 and 4096 for the other two.
        if (fields >> type >> percent >> size.DiskUsage >> size.Uncompressed >> size.Referenced &&
            type == "TOTAL") {
            return size;
        }
    }
    return {};
}

// The sync comes first because POSIX_FADV_DONTNEED does not drop pages still waiting to be
// written. A length of 0 reaches to the end of the file.
void DropCachedData(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("open " + path);
    }
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool MakeHeldStateFiles(TTempTree& tree, const std::string& content) {
    tree.File("flagged-late", content);
    // Puts the data on disk uncompressed before the flag is set; the flag does not rewrite
    // existing extents.
    SyncFile(tree.Path("flagged-late"));
    if (!SetInodeFlags(tree.Path("flagged-late"), FS_COMPR_FL)) {
        return false;
    }
    // Flagged while empty, so that the content is compressed when it is written. The sync must
    // come before the flag is cleared, or the data could still go out uncompressed.
    tree.File("unflagged");
    if (!SetInodeFlags(tree.Path("unflagged"), FS_COMPR_FL)) {
        return false;
    }
    tree.File("unflagged", content);
    SyncFile(tree.Path("unflagged"));
    if (!SetInodeFlags(tree.Path("unflagged"), 0)) {
        return false;
    }
    tree.File("plain", content);
    SyncFile(tree.Path("plain"));
    return true;
}

} // namespace test
