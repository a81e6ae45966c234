// The file system of this machine, through Linux system calls.
#pragma once

#include "platform/os/FileSystem.h"
#include "platform/os/UniqueFd.h"

namespace os {

// Information on `name` relative to the open folder `folderFd` (or AT_FDCWD for a path):
// one statx, following links, reading only metadata, so no access time changes.
bool ReadFileInformation(int folderFd, const char* name, TFileInformation& info);

class TLocalFolder final : public IFolder {
public:
    // nullptr when `path` is not a folder this process may read.
    static std::unique_ptr<TLocalFolder> Open(const std::string& path);

    TFileId Id() const override { return id_; }
    bool ReadEntries(TFolderEntries& entries, TEntryDetail detail) override;
    bool FileInformation(std::string_view name, TFileInformation& info) override;

private:
    TLocalFolder(TUniqueFd fd, TFileId id) : fd_(std::move(fd)), id_(id) {}

    TUniqueFd fd_;
    TFileId id_;
    bool read_ = false;
    std::string name_; // NUL-terminated copy of a name for the system calls
};

class TLocalFileSystem final : public IFileSystem {
public:
    std::unique_ptr<IFolder> OpenFolder(const std::string& path) override;
    bool FileInformation(const std::string& path, TFileInformation& info) override;
    bool CompressFile(const std::string& path) override;
};

} // namespace os
