// A file system held in memory, for walks over attribute bits that Linux never reports
// (system, volume label) and for counting what a walk asks. Safe to use from the walk's
// threads.
#pragma once

#include "platform/os/FileSystem.h"

#include <chrono>
#include <map>
#include <mutex>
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
    // Folders that carry the system attribute themselves (a mount of a pseudo file system).
    void MarkSystem(const std::string& path) { system_.insert(path); }
    // Every folder read takes this long, so that a walk lasts.
    void DelayReads(std::chrono::milliseconds delay) { delay_ = delay; }
    void SetDiskKind(os::TDiskKind kind) { diskKind_ = kind; }

    std::unique_ptr<os::IFolder> OpenFolder(const std::string& path) override;
    bool FileInformation(const std::string& path, os::TFileInformation& info) override;

    // What was asked, in order. Read them only while no walk runs.
    std::vector<std::string> OpenedFolders;
    std::vector<std::string> InformationAsked;

private:
    class TFolder;
    struct TFolderData {
        std::vector<TEntry> Entries;
        os::TFileId Id;
    };
    std::mutex mutex_; // over the two records above
    std::map<std::string, TFolderData> folders_;
    std::map<std::string, os::TFileInformation> files_;
    std::set<std::string> unreadable_;
    std::set<std::string> system_;
    std::chrono::milliseconds delay_{0};
    os::TDiskKind diskKind_ = os::TDiskKind::Solid;
    std::uint64_t nextInode_ = 1000;
};

} // namespace test
