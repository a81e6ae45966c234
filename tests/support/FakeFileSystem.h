// A file system held in memory, for walks over attribute bits that Linux never reports
// (system, volume label) and for counting what a walk asks.
#pragma once

#include "platform/os/FileSystem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {

class TFakeFileSystem final : public os::IFileSystem {
public:
    struct TEntry {
        std::string Name;
        std::uint32_t Attributes = 0;
    };

    // A folder, keyed by the exact path the walk opens (ending with "/"). "." and ".." are
    // not added: list them where the folder should report them. Folders get an identity of
    // their own unless `id` names one shared with another.
    void AddFolder(const std::string& path, std::vector<TEntry> entries, os::TFileId id = {});
    // A file's information, by full path.
    void AddFile(const std::string& path, const os::TFileInformation& info);
    // Folders that open but cannot be read.
    void FailReading(const std::string& path) { unreadable_.insert(path); }
    // Files whose compression is refused.
    void RefuseCompression(const std::string& path) { refused_.insert(path); }

    std::unique_ptr<os::IFolder> OpenFolder(const std::string& path) override;
    bool FileInformation(const std::string& path, os::TFileInformation& info) override;
    os::TCompressResult CompressFile(const std::string& path, const os::TFileId* expected) override;

    // What was asked, in order.
    std::vector<std::string> OpenedFolders;
    std::vector<std::string> InformationAsked;
    std::vector<std::string> CompressionAsked;

private:
    class TFolder;
    struct TFolderData {
        std::vector<TEntry> Entries;
        os::TFileId Id;
    };
    std::map<std::string, TFolderData> folders_;
    std::map<std::string, os::TFileInformation> files_;
    std::set<std::string> unreadable_;
    std::set<std::string> refused_;
    std::uint64_t nextInode_ = 1000;
};

} // namespace test
