// The file system as the survey sees it: folders with their entries and information on one
// file (the compression pass has an interface of its own, CompressionTarget.h). Paths are
// byte strings, never text, so that no file name is mangled on its way.
#pragma once

#include "platform/os/DiskKind.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The character between the folders of a path: '/' on Linux, '\\' on Windows.
extern const char PathDelimiter;

// Attribute bits of a folder entry, with the values the classic platform gives them.
inline constexpr std::uint32_t faReadOnly = 0x1;
inline constexpr std::uint32_t faHidden = 0x2;
inline constexpr std::uint32_t faSysFile = 0x4;
inline constexpr std::uint32_t faVolumeID = 0x8;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;
// The entry is a symbolic link; its other bits describe what it leads to.
inline constexpr std::uint32_t faSymLink = 0x40;
inline constexpr std::uint32_t faCompressed = 0x800;

struct TFolderEntry {
    std::string_view Name;
    std::uint32_t Attributes = 0;
};

// The entries of one folder in enumeration order. The names live in one buffer, so a
// folder of many entries costs two allocations, not one per name.
class TFolderEntries {
public:
    std::size_t Count() const noexcept { return items_.size(); }
    bool Empty() const noexcept { return items_.empty(); }
    // Valid until the next Add or Clear.
    TFolderEntry operator[](std::size_t index) const noexcept {
        const Item& item = items_[index];
        return {std::string_view(names_).substr(item.Offset, item.Length), item.Attributes};
    }
    void Add(std::string_view name, std::uint32_t attributes);
    void Clear() noexcept;

private:
    struct Item {
        std::size_t Offset;
        std::size_t Length;
        std::uint32_t Attributes;
    };
    std::string names_;
    std::vector<Item> items_;
};

// What one enumeration reports besides the name.
enum class TEntryDetail {
    // The directory bit (links resolved: a link to a folder is a folder), the link bit and
    // the hidden bit.
    // Costs a metadata read only where the entry type alone does not tell.
    Kind,
    // Also the read-only and compressed bits, at the cost of one metadata read per entry.
    Full,
};

// Identity of a file or folder on this machine.
struct TFileId {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    auto operator<=>(const TFileId&) const = default;
};

struct TFileInformation {
    std::int64_t LastAccessSeconds = 0; // UTC, seconds since 1970-01-01 (may be negative)
    std::uint32_t LastAccessNanoseconds = 0;
    std::uint64_t Size = 0;
    bool Compressed = false; // the file system's compress flag (see HeldCompressed)
    TFileId Id;
    // Whether the file lies on btrfs, where its extents tell how its data is held; known
    // when the folder that read it lies on the same file system.
    bool VolumeKnown = false;
    bool OnBtrfs = false;
    // How the data is held (IFolder::HeldCompressed), where the reader of the folder
    // looked already.
    bool HeldKnown = false;
    bool HeldCompressed = false;
};

// One folder, open for reading while this object lives.
class IFolder {
public:
    virtual ~IFolder() = default;
    virtual TFileId Id() const = 0;
    // Replaces `entries` with every entry of the folder, "." and ".." included where the
    // file system reports them. False when the folder cannot be read.
    virtual bool ReadEntries(TFolderEntries& entries, TEntryDetail detail) = 0;
    // Information on the file `name` of this folder, following a link to its target.
    // False when it cannot be read (vanished, dangling link) or the entry is no regular
    // file (a folder, a named pipe, a socket, a device node).
    virtual bool FileInformation(std::string_view name, TFileInformation& info) = 0;
    // The subfolder `name` of this folder, opened relative to it, so that no path length
    // limits how deep a walk goes; nullptr when it cannot be opened for reading. May be
    // called from several threads at once, also while this folder is being read.
    virtual std::unique_ptr<IFolder> OpenFolder(std::string_view name) = 0;
    // Whether the data of the file `name` of this folder, as FileInformation described it
    // in `info`, is held compressed (see IFileSystem::HeldCompressed). From the thread that
    // reads the folder.
    virtual bool HeldCompressed(std::string_view name, const TFileInformation& info) = 0;
    // The system attribute: the folder is the root of a mount of one of the kernel's own
    // pseudo file systems (proc, sysfs, devtmpfs and the like).
    virtual bool System() const = 0;
    // The kind of disk the folder lies on (see os::DiskKindOf).
    virtual TDiskKind DiskKind() const = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // The folder at `path`, or nullptr when it cannot be opened for reading. May be called
    // from any thread.
    virtual std::unique_ptr<IFolder> OpenFolder(const std::string& path) = 0;
    // As IFolder::FileInformation, for a full path.
    virtual bool FileInformation(const std::string& path, TFileInformation& info) = 0;
    // Whether the data of the file at `path`, as `info` describes it, is held compressed.
    // Where the flag does not tell (btrfs) this looks at the file's extents, so it is asked
    // only for files whose answer is needed.
    virtual bool HeldCompressed(const std::string& /*path*/, const TFileInformation& info) {
        return info.Compressed;
    }
};

} // namespace os
