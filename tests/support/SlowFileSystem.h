// The machine's file system, slowed down: each folder read and each rewrite of the
// compression target it makes waits a while first, so that a survey lasts long enough to be
// watched and stopped. Records what it was asked, from whichever thread asks.
#pragma once

#include "platform/os/CompressionTarget.h"
#include "platform/os/FileSystem.h"
#include "platform/os/LocalFileSystem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace test {

class TSlowFileSystem final : public os::IFileSystem {
public:
    TSlowFileSystem(std::chrono::milliseconds folderDelay, std::chrono::milliseconds compressDelay)
        : folderDelay_(folderDelay), compressDelay_(compressDelay) {}

    std::unique_ptr<os::IFolder> OpenFolder(const std::string& path) override;
    bool FileInformation(const std::string& path, os::TFileInformation& info) override;
    bool HeldCompressed(const std::string& path, const os::TFileInformation& info) override;
    // The machine's compression target, each rewrite slowed down and recorded here; it must
    // not outlive this object.
    std::unique_ptr<os::ICompressionTarget> CompressionTarget();

    // The folders opened and the files asked to compress, in order.
    std::vector<std::string> OpenedFolders() const;
    std::vector<std::string> CompressionAsked() const;
    // Compression requests that have returned.
    std::atomic<int> CompressionsDone{0};

    // Once `folders` folder opens or `rewrites` rewrites have begun, the next ones wait until
    // Release (or, so that a failing test cannot hang, half a minute): a test can then act
    // while the survey is surely still busy.
    void HoldAfter(int folders, int rewrites);
    void Release();
    // True once a folder open or a rewrite is waiting for Release.
    bool Holding() const;

private:
    class TSlowFolder;
    class TSlowTarget;
    void Opening(const std::string& path);
    void WaitIfHeld(int& begun, int limit);
    std::unique_ptr<os::IFolder> Wrap(const std::string& path, std::unique_ptr<os::IFolder> folder);

    os::TLocalFileSystem local_;
    std::chrono::milliseconds folderDelay_;
    std::chrono::milliseconds compressDelay_;
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::vector<std::string> compressed_;
    std::condition_variable released_;
    bool held_ = false;
    int waiting_ = 0;
    int foldersBegun_ = 0;
    int folderLimit_ = -1;
    int rewritesBegun_ = 0;
    int rewriteLimit_ = -1;
};

} // namespace test
