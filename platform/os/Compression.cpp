#include "platform/os/Compression.h"

#include "platform/os/ExtentState.h"
#include "platform/os/LongPath.h"
#include "platform/os/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace os {

namespace {

// The kernel's number for zstd in btrfs_ioctl_defrag_range_args::compress_type.
constexpr std::uint32_t kBtrfsCompressZstd = 3;

TCompressResult Refused(TCompressRefusal refusal, int error = 0) {
    return {refusal, error};
}

// What an error of open or of a request says about the file.
TCompressResult FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Refused(TCompressRefusal::crMissing, error);
    case EACCES:
    case EPERM:
        return Refused(TCompressRefusal::crNotPermitted, error);
    case EROFS:
        return Refused(TCompressRefusal::crReadOnlyVolume, error);
    default:
        return Refused(TCompressRefusal::crSystem, error);
    }
}

std::string ProcSelfFd(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The file at `path` opened for reading and writing, once it is known to be the expected
// regular file on a file system that compresses. The first open is O_PATH, which runs no
// driver's open; the second reopens that very inode, so nothing can be swapped in between.
struct Opened {
    TCompressResult Result;
    TUniqueFd Fd;
    int Flags = 0; // the inode flags
};

Opened OpenChecked(const std::string& path, const TFileId* expected) {
    Opened opened;
    if (path.empty()) {
        opened.Result = Refused(TCompressRefusal::crMissing, ENOENT);
        return opened;
    }
    // Opened a folder at a time where the path is longer than the system takes at once.
    const TUniqueFd at = OpenLongPath(path, O_PATH | O_NOFOLLOW);
    if (!at) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    struct stat st {};
    if (::fstat(at.Get(), &st) != 0) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    if (expected != nullptr && TFileId{st.st_dev, st.st_ino} != *expected) {
        // A link whose target is the expected file was a link when it was looked at; any
        // other difference means the path now names something else.
        bool linkToExpected = false;
        if (S_ISLNK(st.st_mode)) {
            const TUniqueFd target = OpenLongPath(path, O_PATH);
            struct stat to {};
            linkToExpected = target && ::fstat(target.Get(), &to) == 0 &&
                             TFileId{to.st_dev, to.st_ino} == *expected;
        }
        opened.Result =
            Refused(linkToExpected ? TCompressRefusal::crLink : TCompressRefusal::crReplaced);
        return opened;
    }
    if (S_ISLNK(st.st_mode)) {
        opened.Result = Refused(TCompressRefusal::crLink);
        return opened;
    }
    if (!S_ISREG(st.st_mode)) {
        opened.Result = Refused(TCompressRefusal::crNotRegular);
        return opened;
    }
    // Elsewhere the file is not even opened for writing (ext4 would take the flag and never
    // compress).
    if (!OnBtrfs(at.Get())) {
        opened.Result = Refused(TCompressRefusal::crNotBtrfs);
        return opened;
    }
    struct statvfs vfs {};
    if (::fstatvfs(at.Get(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
        opened.Result = Refused(TCompressRefusal::crReadOnlyVolume, EROFS);
        return opened;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        opened.Result = Refused(TCompressRefusal::crReadOnlyFile);
        return opened;
    }
    opened.Fd.Reset(::open(ProcSelfFd(at.Get()).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!opened.Fd) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    // The flag ioctls take an int, whatever their declared type says.
    if (::ioctl(opened.Fd.Get(), FS_IOC_GETFLAGS, &opened.Flags) != 0) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    if ((opened.Flags & FS_NOCOW_FL) != 0) {
        opened.Result = Refused(TCompressRefusal::crNoCow);
        return opened;
    }
    TExtentState extents;
    if (!ReadExtentState(opened.Fd.Get(), extents, TExtentRead::erUntilShared)) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    if (extents.Shared > 0) {
        opened.Result = Refused(TCompressRefusal::crShared);
        return opened;
    }
    return opened;
}

} // namespace

std::string CompressRefusalText(const TCompressResult& result) {
    switch (result.Refusal) {
    case TCompressRefusal::crNone:
        return {};
    case TCompressRefusal::crShared:
        return "It shares its data with a snapshot or a copy; compressing it would take more "
               "space.";
    case TCompressRefusal::crReplaced:
        return "It was replaced or moved after the search.";
    case TCompressRefusal::crLink:
        return "It is a link to another file; links are not followed.";
    case TCompressRefusal::crNotRegular:
        return "It is not a regular file.";
    case TCompressRefusal::crNotBtrfs:
        return "The file system does not compress files (only btrfs does).";
    case TCompressRefusal::crNoCow:
        return "It is marked not to be copied on write.";
    case TCompressRefusal::crReadOnlyFile:
        return "It is marked read-only.";
    case TCompressRefusal::crReadOnlyVolume:
        return "It lies on a read-only volume or snapshot.";
    case TCompressRefusal::crNotPermitted:
        return "You may not change it.";
    case TCompressRefusal::crMissing:
        return "It was deleted or moved after the search.";
    case TCompressRefusal::crEncrypted:
        return "It is encrypted.";
    case TCompressRefusal::crSystem:
        break;
    }
    std::string text = result.Error != 0 ? std::strerror(result.Error) : "Unknown error";
    return "The system refused: " + text + ".";
}

TCompressResult CheckCompressible(const std::string& path, const TFileId* expected) {
    return OpenChecked(path, expected).Result;
}

TCompressResult CompressFile(const std::string& path, const TFileId* expected) {
    Opened opened = OpenChecked(path, expected);
    if (!opened.Result.Ok()) {
        return opened.Result;
    }
    const int fd = opened.Fd.Get();
    const int flags = opened.Flags;
    // "Never compress" and "compress" together would be refused; the user asks for the latter.
    const int wanted = (flags | FS_COMPR_FL) & ~FS_NOCOMP_FL;
    const bool changed = wanted != flags;
    if (changed && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0) {
        return FromErrno(errno);
    }
    // The flag alone only affects future writes; rewrite what is there now, compressed.
    btrfs_ioctl_defrag_range_args args{};
    args.start = 0;
    args.len = UINT64_MAX;
    args.flags = BTRFS_DEFRAG_RANGE_COMPRESS;
    args.compress_type = kBtrfsCompressZstd;
    if (::ioctl(fd, BTRFS_IOC_DEFRAG_RANGE, &args) != 0) {
        const int error = errno;
        // Leave the file as it was found rather than half marked.
        if (changed) {
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        return FromErrno(error);
    }
    return {};
}

bool ReadCompressedState(const std::string& path, const TFileId& expected, TExtentState& state) {
    const TUniqueFd at = OpenLongPath(path, O_PATH | O_NOFOLLOW);
    struct stat st {};
    if (!at || ::fstat(at.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        TFileId{st.st_dev, st.st_ino} != expected) {
        return false;
    }
    const TUniqueFd file(::open(ProcSelfFd(at.Get()).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return file && ReadExtentState(file.Get(), state, TExtentRead::erWhole);
}

bool SyncFileSystem(const std::string& folder) {
    const TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::syncfs(fd.Get()) == 0;
}

namespace {

// A mount point as /proc/self/mountinfo spells it, with its octal escapes undone.
std::string Unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

bool ReadVolumeSpace(const std::string& path, TVolumeSpace& space) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0 ||
        (stx.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return false;
    }
    space.MountId = stx.stx_mnt_id;
    space.FreeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    space.MountPoint.clear();
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::uint64_t id = 0;
        std::string parent, devices, root, mountPoint;
        if (fields >> id >> parent >> devices >> root >> mountPoint && id == space.MountId) {
            space.MountPoint = Unescape(mountPoint);
            break;
        }
    }
    return true;
}

} // namespace os
