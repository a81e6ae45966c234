/*
 * Answers a walk from maps keyed by path. OpenFolder hands out a TFolder that holds just its path
 * and a reference back, and looks its data up at each call, so the file system must outlive its
 * folders. Fill the maps before a walk starts: the mutex guards the two records, not the maps.
 */
#include "tests/support/FakeFileSystem.h"

#include <cerrno>
#include <thread>

namespace test {

class TFakeFileSystem::TFolder final : public os::IFolder {
public:
    TFolder(TFakeFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

    os::TFileId Id() const override { return fs_.folders_.at(path_).Id; }

    bool ReadEntries(os::TFolderEntries& entries, os::TEntryDetail) override {
        entries.Clear();
        // Sleeps without holding the lock, so reads on several threads overlap.
        if (fs_.delay_.count() > 0) {
            std::this_thread::sleep_for(fs_.delay_);
        }
        if (fs_.unreadable_.count(path_) != 0) {
            return false;
        }
        for (const TEntry& entry : fs_.folders_.at(path_).Entries) {
            entries.Add(entry.Name, entry.Attributes);
        }
        return true;
    }

    bool FileInformation(std::string_view name, os::TFileInformation& info) override {
        // Folder paths end with "/", so "/a/" and "b" give the file "/a/b"; OpenFolder adds the
        // slash for a folder.
        return fs_.FileInformation(path_ + std::string(name), info);
    }

    std::unique_ptr<os::IFolder> OpenFolder(std::string_view name) override {
        return fs_.OpenFolder(path_ + std::string(name) + "/");
    }

    bool HeldCompressed(std::string_view name, const os::TFileInformation& info) override {
        return fs_.HeldCompressed(path_ + std::string(name), info);
    }

    bool System() const override { return fs_.system_.count(path_) != 0; }
    os::TDiskKind DiskKind() const override { return fs_.diskKind_; }

private:
    TFakeFileSystem& fs_;
    std::string path_;
};

void TFakeFileSystem::AddFolder(const std::string& path, std::vector<TEntry> entries,
                                os::TFileId id) {
    // A default id counts as not given. Passing one id for two paths makes them the same folder to
    // a walk.
    if (id == os::TFileId{}) {
        id = {1, nextInode_++};
    }
    folders_[path] = {std::move(entries), id};
}

void TFakeFileSystem::AddFile(const std::string& path, const os::TFileInformation& info) {
    files_[path] = info;
}

std::unique_ptr<os::IFolder> TFakeFileSystem::OpenFolder(const std::string& path) {
    {
        const std::lock_guard lock(mutex_);
        // Recorded before the lookup, so paths that do not exist are listed too.
        OpenedFolders.push_back(path);
    }
    if (folders_.count(path) == 0) {
        return nullptr;
    }
    return std::make_unique<TFolder>(*this, path);
}

bool TFakeFileSystem::FileInformation(const std::string& path, os::TFileInformation& info) {
    {
        const std::lock_guard lock(mutex_);
        InformationAsked.push_back(path);
    }
    const auto found = files_.find(path);
    if (found == files_.end()) {
        return false;
    }
    info = found->second;
    return true;
}

} // namespace test
