#include "platform/os/LocalFileSystem.h"

#include "platform/os/Compression.h"
#include "platform/os/ExtentState.h"
#include "platform/os/LongPath.h"
#include "platform/os/linux/DiskKindLinux.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace os {

const char PathDelimiter = '/';

namespace {

// Large enough that a folder of a few hundred entries is read in one call.
constexpr std::size_t kDirentBufferSize = 64 * 1024;

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

std::uint32_t HiddenBit(std::string_view name) {
    return !name.empty() && name.front() == '.' ? faHidden : 0;
}

// Directory, read-only and compressed bits of the entry `name`, its link followed.
std::uint32_t FullAttributes(int folderFd, const char* name) {
    struct statx stx {};
    if (::statx(folderFd, name, AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE, &stx) != 0) {
        return 0;
    }
    std::uint32_t attributes = 0;
    if (S_ISDIR(stx.stx_mode)) {
        attributes |= faDirectory;
    }
    // The classic read-only attribute: the owner may not write.
    if ((stx.stx_mode & S_IWUSR) == 0) {
        attributes |= faReadOnly;
    }
    if ((stx.stx_attributes_mask & stx.stx_attributes & STATX_ATTR_COMPRESSED) != 0) {
        attributes |= faCompressed;
    }
    return attributes;
}

constexpr unsigned kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// The kernel's own pseudo file systems, by their statfs magic. devtmpfs shares the magic
// of tmpfs and is told by its mount's type.
constexpr std::array<unsigned long, 15> kSystemMagics = {
    PROC_SUPER_MAGIC,    SYSFS_MAGIC,   DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,      SECURITYFS_MAGIC,
    PSTOREFS_MAGIC,      BPF_FS_MAGIC,  0x62656570, // configfs
    0x19800202,                                     // mqueue
    HUGETLBFS_MAGIC,     0x65735543,                // fusectl
    EFIVARFS_MAGIC,
};

// The line of /proc/self/mountinfo of the mount with device number `device`: its type
// and its source, or empty texts.
struct MountInfo {
    std::string Type;
    std::string Source;
};
// By the mount's id where the kernel tells it (a btrfs subvolume's device number is not
// its mount's), else by the device number.
MountInfo MountOf(int fd, std::uint64_t device) {
    std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::size_t field = 2;
    struct statx stx {};
    if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 &&
        (stx.stx_mask & STATX_MNT_ID) != 0) {
        wanted = std::to_string(stx.stx_mnt_id);
        field = 0;
    }
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string values[3];
        fields >> values[0] >> values[1] >> values[2];
        if (values[field] != wanted) {
            continue;
        }
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) {
            continue;
        }
        std::istringstream tail(line.substr(dash + 3));
        MountInfo mount;
        tail >> mount.Type >> mount.Source;
        return mount;
    }
    return {};
}

// Only called at the root of a mount, so the mount table is read rarely.
bool IsSystemMount(int fd, std::uint64_t device) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    const auto magic = static_cast<unsigned long>(fs.f_type);
    for (const unsigned long system : kSystemMagics) {
        if (magic == system) {
            return true;
        }
    }
    return magic == TMPFS_MAGIC && MountOf(fd, device).Type == "devtmpfs";
}

} // namespace

bool ReadFileInformation(int folderFd, const char* name, TFileInformation& info) {
    struct statx stx {};
    const unsigned wanted = STATX_TYPE | STATX_ATIME | STATX_SIZE | STATX_INO;
    if (::statx(folderFd, name, AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, wanted, &stx) != 0) {
        return false;
    }
    if ((stx.stx_mask & (STATX_TYPE | STATX_ATIME | STATX_SIZE)) !=
            (STATX_TYPE | STATX_ATIME | STATX_SIZE) ||
        !S_ISREG(stx.stx_mode)) {
        return false; // a folder, or a pipe, socket or device node: no file
    }
    info.LastAccessSeconds = stx.stx_atime.tv_sec;
    info.LastAccessNanoseconds = stx.stx_atime.tv_nsec;
    info.Size = stx.stx_size;
    info.Compressed = (stx.stx_attributes_mask & stx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
    info.Id = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    info.VolumeKnown = info.OnBtrfs = false;
    info.HeldKnown = info.HeldCompressed = false;
    return true;
}

bool ReadHeldCompressed(int folderFd, const char* name, const TFileInformation& info) {
    // The compress flag tells how future writes are stored; the extents tell how the data
    // is. Only btrfs files pay for the look.
    // No data, no data extents: the flag keeps its meaning.
    if ((info.VolumeKnown && !info.OnBtrfs) || info.Size == 0) {
        return info.Compressed;
    }
    return os::HeldCompressed(folderFd, name, info.Id, info.Compressed, info.VolumeKnown);
}

std::unique_ptr<TLocalFolder> TLocalFolder::Make(TUniqueFd fd, const TFolderVolume* parent) {
    struct statx stx {};
    if (!fd || ::statx(fd.Get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &stx) != 0) {
        return nullptr;
    }
    const TFileId id{makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    // The kernel says where a mount starts; without that word, a new device below the
    // parent does.
    bool mountRoot = parent != nullptr && parent->Device != id.Device;
    if ((stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        mountRoot = (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    const bool system = mountRoot && IsSystemMount(fd.Get(), id.Device);
    // Whether its files' extents tell how they are held: asked where a device starts, and
    // inherited below it, so a walk asks once per device, not once per folder.
    const TFolderVolume volume = parent != nullptr && parent->Device == id.Device
                                     ? *parent
                                     : TFolderVolume{id.Device, OnBtrfs(fd.Get())};
    return std::unique_ptr<TLocalFolder>(new TLocalFolder(std::move(fd), id, system, volume));
}

std::unique_ptr<TLocalFolder> TLocalFolder::Open(const std::string& path) {
    return Make(TUniqueFd(::open(path.c_str(), kOpenFlags)), nullptr);
}

std::unique_ptr<TLocalFolder> TLocalFolder::OpenAt(int parentFd, const char* name,
                                                   const TFolderVolume& parent) {
    return Make(TUniqueFd(::openat(parentFd, name, kOpenFlags)), &parent);
}

std::unique_ptr<IFolder> TLocalFolder::OpenFolder(std::string_view name) {
    // Called from several threads: a name of its own, not name_.
    if (name.empty() || name.size() > NAME_MAX || name.find('/') != std::string_view::npos) {
        return nullptr;
    }
    char terminated[NAME_MAX + 1];
    std::memcpy(terminated, name.data(), name.size());
    terminated[name.size()] = '\0';
    return OpenAt(fd_.Get(), terminated, volume_);
}

TDiskKind TLocalFolder::DiskKind() const {
    return DiskKindOfFolder(fd_.Get());
}

bool TLocalFolder::ReadEntries(TFolderEntries& entries, TEntryDetail detail) {
    entries.Clear();
    // Another read of the same folder starts from its first entry again.
    if (read_ && ::lseek(fd_.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    read_ = true;
    // One buffer per thread for all its folders: 64 KiB taken and given back per folder
    // grows and trims a thread's heap under its lock, where the walk frees its records.
    thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(kDirentBufferSize);
    for (;;) {
        const ssize_t got = ::getdents64(fd_.Get(), buffer.get(), kDirentBufferSize);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            entries.Clear();
            return false;
        }
        if (got == 0) {
            return true;
        }
        const auto end = static_cast<std::size_t>(got);
        for (std::size_t at = 0; at < end;) {
            const char* record = buffer.get() + at;
            unsigned short recordLength = 0;
            unsigned char type = DT_UNKNOWN;
            std::memcpy(&recordLength, record + offsetof(struct dirent64, d_reclen),
                        sizeof recordLength);
            std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
            const char* name = record + offsetof(struct dirent64, d_name);
            at += recordLength;

            const std::string_view nameView(name);
            std::uint32_t attributes = HiddenBit(nameView);
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd_.Get(), name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
                    S_ISLNK(st.st_mode)) {
                    type = DT_LNK;
                }
            }
            if (type == DT_LNK) {
                attributes |= faSymLink;
            }
            if (detail == TEntryDetail::Full && !IsDotOrDotDot(nameView)) {
                attributes |= FullAttributes(fd_.Get(), name);
            } else if (type == DT_DIR) {
                attributes |= faDirectory;
            } else if (type == DT_UNKNOWN || type == DT_LNK) {
                // The entry type does not tell, or a link may lead to a folder.
                struct stat st {};
                if (::fstatat(fd_.Get(), name, &st, AT_NO_AUTOMOUNT) == 0 && S_ISDIR(st.st_mode)) {
                    attributes |= faDirectory;
                }
            }
            entries.Add(nameView, attributes);
        }
    }
}

bool TLocalFolder::FileInformation(std::string_view name, TFileInformation& info) {
    if (name.empty()) {
        return false;
    }
    name_.assign(name);
    if (!ReadFileInformation(fd_.Get(), name_.c_str(), info)) {
        return false;
    }
    // The folder's own file system answers for the files that lie on it.
    if (info.Id.Device == volume_.Device) {
        info.VolumeKnown = true;
        info.OnBtrfs = volume_.Btrfs;
    }
    return true;
}

bool TLocalFolder::HeldCompressed(std::string_view name, const TFileInformation& info) {
    if (name.empty()) {
        return info.Compressed;
    }
    name_.assign(name);
    return ReadHeldCompressed(fd_.Get(), name_.c_str(), info);
}

std::unique_ptr<IFolder> TLocalFileSystem::OpenFolder(const std::string& path) {
    return TLocalFolder::Open(path);
}

bool TLocalFileSystem::FileInformation(const std::string& path, TFileInformation& info) {
    if (path.empty()) {
        return false;
    }
    if (path.size() < PATH_MAX) {
        return ReadFileInformation(AT_FDCWD, path.c_str(), info);
    }
    // Deeper than a path may reach: from its folder, opened a step at a time.
    std::string name;
    const TUniqueFd folder = OpenContainingFolder(path, name);
    return folder && ReadFileInformation(folder.Get(), name.c_str(), info);
}

bool TLocalFileSystem::HeldCompressed(const std::string& path, const TFileInformation& info) {
    if (path.empty()) {
        return info.Compressed;
    }
    if (path.size() < PATH_MAX) {
        return ReadHeldCompressed(AT_FDCWD, path.c_str(), info);
    }
    std::string name;
    const TUniqueFd folder = OpenContainingFolder(path, name);
    return folder ? ReadHeldCompressed(folder.Get(), name.c_str(), info) : info.Compressed;
}

} // namespace os
