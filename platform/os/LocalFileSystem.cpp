/*
 * Reads folders and file metadata straight through Linux system calls. A folder is opened once,
 * and its descriptor then serves for listing entries and for looking at files by name relative to
 * it; full paths go through the same helpers with AT_FDCWD. Metadata comes first: the
 * TFileInformation filled by ReadFileInformation carries the identity and flag that the later
 * question about compressed data needs. Each folder also remembers its device and whether that is
 * btrfs, which spares its files a look at extents where the flag is enough.
 */
#include "platform/os/LocalFileSystem.h"

#include "platform/os/Compression.h"
#include "platform/os/ExtentState.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace os {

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
    // Without AT_SYMLINK_NOFOLLOW the link's target is described. A failure, such as a dangling
    // link, gives no bits, so the entry is still listed, just without these attributes.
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
    // The mask says which attribute bits the file system supports; a bit outside it carries no
    // information, so both must be set.
    if ((stx.stx_attributes_mask & stx.stx_attributes & STATX_ATTR_COMPRESSED) != 0) {
        attributes |= faCompressed;
    }
    return attributes;
}

} // namespace

bool ReadFileInformation(int folderFd, const char* name, TFileInformation& info) {
    struct statx stx {};
    const unsigned wanted = STATX_TYPE | STATX_ATIME | STATX_SIZE | STATX_INO;
    if (::statx(folderFd, name, AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, wanted, &stx) != 0) {
        return false;
    }
    // The kernel reports in stx_mask what it really filled in. A file system that gives no access
    // time makes the call fail here, rather than passing off a zero as a time in 1970. `info` is
    // left untouched on every failure.
    if ((stx.stx_mask & (STATX_TYPE | STATX_ATIME | STATX_SIZE)) !=
            (STATX_TYPE | STATX_ATIME | STATX_SIZE) ||
        S_ISDIR(stx.stx_mode)) {
        return false;
    }
    info.LastAccessSeconds = stx.stx_atime.tv_sec;
    info.LastAccessNanoseconds = stx.stx_atime.tv_nsec;
    info.Size = stx.stx_size;
    info.Compressed = (stx.stx_attributes_mask & stx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
    // Composed with makedev so that it compares equal to the st_dev which Open stores for the
    // folder.
    info.Id = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    return true;
}

bool ReadHeldCompressed(int folderFd, const char* name, const TFileInformation& info,
                        const TFolderVolume* volume) {
    // The compress flag tells how future writes are stored; the extents tell how the data
    // is. Only btrfs files pay for the look.
    const bool sameVolume = volume != nullptr && volume->Device == info.Id.Device;
    // The folder's answer holds only for files on its own device. A link may lead to another file
    // system; then, as with a null `volume`, the last argument below is false and HeldCompressed
    // has to ask about the file system itself.
    if (sameVolume && !volume->Btrfs) {
        return info.Compressed;
    }
    return os::HeldCompressed(folderFd, name, info.Id, info.Compressed, sameVolume);
}

std::unique_ptr<TLocalFolder> TLocalFolder::Open(const std::string& path) {
    // O_DIRECTORY makes the open fail on anything but a folder. The descriptor is closed by
    // TUniqueFd on the early returns below.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return nullptr;
    }
    const TFolderVolume volume{st.st_dev, OnBtrfs(fd.Get())};
    return std::unique_ptr<TLocalFolder>(
        new TLocalFolder(std::move(fd), TFileId{st.st_dev, st.st_ino}, volume));
}

bool TLocalFolder::ReadEntries(TFolderEntries& entries, TEntryDetail detail) {
    entries.Clear();
    // Another read of the same folder starts from its first entry again.
    if (read_ && ::lseek(fd_.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    // Set before the first read, so that a listing that fails halfway is also rewound next time.
    read_ = true;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kDirentBufferSize);
    for (;;) {
        const ssize_t got = ::getdents64(fd_.Get(), buffer.get(), kDirentBufferSize);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A partial listing is dropped, so a caller never takes it for the whole folder.
            entries.Clear();
            return false;
        }
        if (got == 0) {
            return true;
        }
        const auto end = static_cast<std::size_t>(got);
        // One call returns many records of varying length, packed one after another; d_reclen
        // leads to the next.
        for (std::size_t at = 0; at < end;) {
            const char* record = buffer.get() + at;
            unsigned short recordLength = 0;
            unsigned char type = DT_UNKNOWN;
            // Copied out by offset because the buffer holds plain bytes, not dirent64 objects.
            std::memcpy(&recordLength, record + offsetof(struct dirent64, d_reclen),
                        sizeof recordLength);
            std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
            const char* name = record + offsetof(struct dirent64, d_name);
            at += recordLength;

            const std::string_view nameView(name);
            std::uint32_t attributes = HiddenBit(nameView);
            // "." and ".." take the cheaper branches even for Full, so they get no read-only or
            // compressed bit.
            if (detail == TEntryDetail::Full && !IsDotOrDotDot(nameView)) {
                attributes |= FullAttributes(fd_.Get(), name);
            } else if (type == DT_DIR) {
                attributes |= faDirectory;
            } else if (type == DT_UNKNOWN || type == DT_LNK) {
                // The entry type does not tell, or a link may lead to a folder.
                struct stat st {};
                // Follows the link: one to a folder gets faDirectory, while a dangling one fails
                // here and is listed as no folder.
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
    // The view need not end in NUL, so it is copied into a member whose storage is reused from
    // file to file. HeldCompressed writes the same member, so the two must not run at once on one
    // folder.
    name_.assign(name);
    return ReadFileInformation(fd_.Get(), name_.c_str(), info);
}

bool TLocalFolder::HeldCompressed(std::string_view name, const TFileInformation& info) {
    if (name.empty()) {
        return info.Compressed;
    }
    name_.assign(name);
    return ReadHeldCompressed(fd_.Get(), name_.c_str(), info, &volume_);
}

std::unique_ptr<IFolder> TLocalFileSystem::OpenFolder(const std::string& path) {
    return TLocalFolder::Open(path);
}

bool TLocalFileSystem::FileInformation(const std::string& path, TFileInformation& info) {
    if (path.empty()) {
        return false;
    }
    return ReadFileInformation(AT_FDCWD, path.c_str(), info);
}

bool TLocalFileSystem::HeldCompressed(const std::string& path, const TFileInformation& info) {
    // No folder is at hand to know the volume, so a null one is passed and the file system is
    // looked up for each file.
    return path.empty() ? info.Compressed
                        : ReadHeldCompressed(AT_FDCWD, path.c_str(), info, nullptr);
}

TCompressResult TLocalFileSystem::CompressFile(const std::string& path, const TFileId* expected) {
    return os::CompressFile(path, expected);
}

} // namespace os
