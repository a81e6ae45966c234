/*
 * Builds files, folders, links and FIFOs for tests below a temporary root folder and removes them
 * on destruction. Names are relative to that root, and the calls that create a named entry make
 * its parent folders first. A system call that fails while building throws through Fail with the
 * errno text, whereas clean-up runs in destructors and ignores errors. The tmpfs mount does not
 * throw when root rights are lacking or mounting fails: it keeps an error text instead.
 */
#include "tests/support/TempTree.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace test {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string MakeTempDir(const std::string& parent, const char* stem) {
    std::string base = parent;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string pattern = base + "/" + stem + "XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("mkdtemp " + pattern);
    }
    return pattern;
}

// Removes everything below the open folder `fd`, however deep.
void RemoveBelow(int fd) {
    // closedir also closes the stream's descriptor, so it gets a duplicate and fd stays usable for
    // openat and unlinkat.
    DIR* dir = ::fdopendir(::dup(fd));
    if (dir == nullptr) {
        return;
    }
    // Names are gathered first, so nothing is removed while the folder is being read, and the
    // stream is closed before going deeper.
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            entries.emplace_back(name, e->d_type == DT_DIR);
        }
    }
    ::closedir(dir);
    for (const auto& [name, folder] : entries) {
        if (folder) {
            const int sub =
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                RemoveBelow(sub);
                ::close(sub);
            }
        }
        ::unlinkat(fd, name.c_str(), folder ? AT_REMOVEDIR : 0);
    }
}

std::string EnvDir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

// Counts whole days from 1970-01-01 and adds the time of day: 1970-01-02 00:00:01 gives 1 * 86400
// + 1 = 86401. Earlier dates come out negative.
std::int64_t UtcSeconds(long long year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year(static_cast<int>(year)) / month / day};
    const std::int64_t days = date.time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

TTempTree::TTempTree(const std::string& parent) : root_(MakeTempDir(parent, "dormavik-tree.")) {}

TTempTree::~TTempTree() {
    // Relative to each folder, so a tree deeper than any path goes too.
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        RemoveBelow(fd);
        ::close(fd);
    }
    std::error_code ignored;
    // Takes the root folder itself, which RemoveBelow leaves, and any leftovers; the error code
    // keeps a failure from throwing out of the destructor.
    std::filesystem::remove_all(root_, ignored);
}

// Works relative to an open descriptor of the current folder, because the full path can outgrow
// what a system call accepts: 25 levels mean 24 folders of 201 characters with the slash, 4824 in
// all, above Linux's 4096. Returns the deepest file's path, or the root when levels is 0.
std::string TTempTree::DeepTree(int levels, std::int64_t accessSeconds, std::string_view content) {
    const std::string name(200, 'n');
    std::string path = root_;
    int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        const std::string file = "file" + std::to_string(level);
        const int f = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (f < 0 ||
            ::write(f, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            Fail("deep file " + file);
        }
        ::fsync(f);
        ::close(f);
        // Set after the write, which would otherwise move the modification time again.
        const struct timespec times[2] = {{accessSeconds, 0}, {accessSeconds, 0}};
        if (::utimensat(fd, file.c_str(), times, 0) != 0) {
            Fail("utimensat " + file);
        }
        if (level == levels - 1) {
            path += "/" + file;
            break;
        }
        if (::mkdirat(fd, name.c_str(), 0755) != 0) {
            Fail("mkdirat");
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    if (fd < 0) {
        Fail("deep folder");
    }
    ::close(fd);
    return path;
}

std::string TTempTree::Path(std::string_view relative) const {
    std::string path = root_;
    path += '/';
    path += relative;
    return path;
}

void TTempTree::MakeParents(std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    if (slash != std::string_view::npos) {
        Folder(relative.substr(0, slash));
    }
}

void TTempTree::Folder(std::string_view relative) {
    std::string path = root_;
    std::size_t start = 0;
    // One folder per part: "a/b" makes "a" (start 0, end 1), then "b" (start 2, end 3), and start
    // 4 ends the loop. Parts that exist already are accepted.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        path += '/';
        path += relative.substr(start, end - start);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            Fail("mkdir " + path);
        }
        start = end + 1;
    }
}

void TTempTree::File(std::string_view relative, std::string_view content) {
    MakeParents(relative);
    const std::string path = Path(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail("create " + path);
    }
    // write may take less than it was given, so each round goes on where the last stopped.
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ::close(fd);
            Fail("write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The target is stored as given and need not exist; a relative one resolves from the link's own
// folder.
void TTempTree::Link(std::string_view relative, const std::string& target) {
    MakeParents(relative);
    const std::string path = Path(relative);
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        Fail("symlink " + path);
    }
}

void TTempTree::Fifo(std::string_view relative) {
    MakeParents(relative);
    const std::string path = Path(relative);
    if (::mkfifo(path.c_str(), 0644) != 0) {
        Fail("mkfifo " + path);
    }
}

void TTempTree::SetAccessTime(std::string_view relative, std::int64_t seconds,
                              std::int64_t nanoseconds) {
    const std::string path = Path(relative);
    struct timespec times[2] = {};
    times[0].tv_sec = seconds;
    times[0].tv_nsec = nanoseconds;
    // Leaves the modification time as it is.
    times[1].tv_nsec = UTIME_OMIT;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        Fail("utimensat " + path);
    }
}

void TTempTree::SparseFile(std::string_view relative, std::uint64_t size) {
    File(relative);
    const std::string path = Path(relative);
    // Grows the file without writing data, so it takes little space where holes are supported.
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        Fail("truncate " + path);
    }
}

void TTempTree::Chmod(std::string_view relative, unsigned mode) {
    const std::string path = Path(relative);
    if (::chmod(path.c_str(), mode) != 0) {
        Fail("chmod " + path);
    }
}

TTmpfsMount::TTmpfsMount() {
    if (::geteuid() != 0) {
        error_ = "mounting a tmpfs needs root";
        return;
    }
    dir_ = MakeTempDir({}, "dormavik-tmpfs.");
    if (::mount("dormavik-test", dir_.c_str(), "tmpfs", 0, "size=64m,mode=1777") != 0) {
        error_ = std::string("mount tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TTmpfsMount::~TTmpfsMount() {
    // A busy mount refuses the plain unmount; detaching takes it out of the tree at once, so the
    // folder can be removed.
    if (mounted_ && ::umount2(dir_.c_str(), 0) != 0) {
        ::umount2(dir_.c_str(), MNT_DETACH);
    }
    if (!dir_.empty()) {
        ::rmdir(dir_.c_str());
    }
}

std::string BtrfsDir() {
    return EnvDir("DORMAVIK_BTRFS_DIR");
}

std::string Ext4Dir() {
    return EnvDir("DORMAVIK_EXT4_DIR");
}

// Leaves out what this machine does not offer, so the list can be empty.
std::vector<std::string> FarTimeVolumes(const TTmpfsMount& tmpfs) {
    std::vector<std::string> volumes;
    if (tmpfs.Mounted()) {
        volumes.push_back(tmpfs.Dir());
    }
    if (!BtrfsDir().empty()) {
        volumes.push_back(BtrfsDir());
    }
    return volumes;
}

} // namespace test
