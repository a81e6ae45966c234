// The file system of this machine, through Linux system calls.
#pragma once

#include "platform/os/FileSystem.h"
#include "platform/os/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace os {

// Information on `name` relative to the open folder `folderFd` (or AT_FDCWD for a path):
// one statx, following links, reading only metadata, so no access time changes.
bool ReadFileInformation(int folderFd, const char* name, TFileInformation& info);

// The file system of a folder, looked up once for all of its files.
struct TFolderVolume {
    std::uint64_t Device = 0;
    bool Btrfs = false;
};

// Whether the file `name` of the folder `folderFd` (or a path with AT_FDCWD), as `info`
// describes it, is held compressed: on btrfs its extents tell, elsewhere the flag.
bool ReadHeldCompressed(int folderFd, const char* name, const TFileInformation& info);

class TLocalFolder final : public IFolder {
public:
    // nullptr when `path` is not a folder this process may read.
    static std::unique_ptr<TLocalFolder> Open(const std::string& path);
    // The folder `name` relative to the open folder `parentFd`, or nullptr as above.
    static std::unique_ptr<TLocalFolder> OpenAt(int parentFd, const char* name,
                                                const TFolderVolume& parent);

    TFileId Id() const override { return id_; }
    bool ReadEntries(TFolderEntries& entries, TEntryDetail detail) override;
    bool FileInformation(std::string_view name, TFileInformation& info) override;
    std::unique_ptr<IFolder> OpenFolder(std::string_view name) override;
    bool HeldCompressed(std::string_view name, const TFileInformation& info) override;
    bool System() const override { return system_; }
    TDiskKind DiskKind() const override;

private:
    static std::unique_ptr<TLocalFolder> Make(TUniqueFd fd, const TFolderVolume* parent);
    TLocalFolder(TUniqueFd fd, TFileId id, bool system, TFolderVolume volume)
        : fd_(std::move(fd)), id_(id), system_(system), volume_(volume) {}

    TUniqueFd fd_;
    TFileId id_;
    bool system_;
    TFolderVolume volume_;
    bool read_ = false;
    std::string name_; // NUL-terminated copy of a name for the system calls
};

class TLocalFileSystem final : public IFileSystem {
public:
    std::unique_ptr<IFolder> OpenFolder(const std::string& path) override;
    bool FileInformation(const std::string& path, TFileInformation& info) override;
    bool HeldCompressed(const std::string& path, const TFileInformation& info) override;
};

} // namespace os
