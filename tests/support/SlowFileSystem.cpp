#include "tests/support/SlowFileSystem.h"

#include <thread>

namespace test {

// A folder whose subfolders open as slowly as the folders opened by path.
class TSlowFileSystem::TSlowFolder final : public os::IFolder {
public:
    TSlowFolder(TSlowFileSystem& fs, std::string path, std::unique_ptr<os::IFolder> folder)
        : fs_(fs), path_(std::move(path)), folder_(std::move(folder)) {}

    os::TFileId Id() const override { return folder_->Id(); }
    bool ReadEntries(os::TFolderEntries& entries, os::TEntryDetail detail) override {
        return folder_->ReadEntries(entries, detail);
    }
    bool FileInformation(std::string_view name, os::TFileInformation& info) override {
        return folder_->FileInformation(name, info);
    }
    std::unique_ptr<os::IFolder> OpenFolder(std::string_view name) override {
        const std::string path = path_ + std::string(name) + "/";
        fs_.Opening(path);
        return fs_.Wrap(path, folder_->OpenFolder(name));
    }
    bool HeldCompressed(std::string_view name, const os::TFileInformation& info) override {
        return folder_->HeldCompressed(name, info);
    }
    bool System() const override { return folder_->System(); }
    os::TDiskKind DiskKind() const override { return folder_->DiskKind(); }

private:
    TSlowFileSystem& fs_;
    std::string path_;
    std::unique_ptr<os::IFolder> folder_;
};

void TSlowFileSystem::Opening(const std::string& path) {
    std::this_thread::sleep_for(folderDelay_);
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
}

std::unique_ptr<os::IFolder> TSlowFileSystem::Wrap(const std::string& path,
                                                   std::unique_ptr<os::IFolder> folder) {
    if (!folder) {
        return nullptr;
    }
    return std::make_unique<TSlowFolder>(*this, path, std::move(folder));
}

std::unique_ptr<os::IFolder> TSlowFileSystem::OpenFolder(const std::string& path) {
    Opening(path);
    return Wrap(path, local_.OpenFolder(path));
}

bool TSlowFileSystem::FileInformation(const std::string& path, os::TFileInformation& info) {
    return local_.FileInformation(path, info);
}

bool TSlowFileSystem::HeldCompressed(const std::string& path, const os::TFileInformation& info) {
    return local_.HeldCompressed(path, info);
}

os::TCompressResult TSlowFileSystem::CompressFile(const std::string& path,
                                                  const os::TFileId* expected) {
    {
        std::lock_guard lock(mutex_);
        compressed_.push_back(path);
    }
    std::this_thread::sleep_for(compressDelay_);
    const os::TCompressResult done = local_.CompressFile(path, expected);
    CompressionsDone.fetch_add(1);
    return done;
}

std::vector<std::string> TSlowFileSystem::OpenedFolders() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> TSlowFileSystem::CompressionAsked() const {
    std::lock_guard lock(mutex_);
    return compressed_;
}

} // namespace test
