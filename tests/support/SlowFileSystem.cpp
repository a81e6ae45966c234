#include "tests/support/SlowFileSystem.h"

#include <thread>

namespace test {

std::unique_ptr<os::IFolder> TSlowFileSystem::OpenFolder(const std::string& path) {
    std::this_thread::sleep_for(folderDelay_);
    {
        std::lock_guard lock(mutex_);
        opened_.push_back(path);
    }
    return local_.OpenFolder(path);
}

bool TSlowFileSystem::FileInformation(const std::string& path, os::TFileInformation& info) {
    return local_.FileInformation(path, info);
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
