/*
 * Passes file system and compression calls on to the local implementations, and delays, holds and
 * records folder opens and rewrites on the way. A folder open goes through Opening and then Wrap,
 * so subfolders opened from the result take the same route. A rewrite waits likewise, but is
 * recorded only once its gate admits a piece. Folders and targets refer back to the
 * TSlowFileSystem that made them and must not outlive it. Both path lists are written and copied
 * under mutex_, so a test can read them while other threads work.
 */
#include "tests/support/SlowFileSystem.h"

#include "platform/os/LocalCompressionTarget.h"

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
        // No slash is put between the two, so path_ must end in one: "/a/" and "b" give "/a/b/".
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

// The begun counts run from construction and are not reset here: after 5 folder opens, a limit of
// 3 holds the very next one. A negative limit holds nothing.
void TSlowFileSystem::HoldAfter(int folders, int rewrites) {
    std::lock_guard lock(mutex_);
    held_ = true;
    folderLimit_ = folders;
    rewriteLimit_ = rewrites;
}

void TSlowFileSystem::Release() {
    {
        // Cleared under the lock, so a waiter cannot check held_ and then fall asleep past the
        // notification.
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

bool TSlowFileSystem::Holding() const {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
}

// begun counts the calls let through, so it stays at the limit while callers wait: with limit 2
// the first two pass, and the third and fourth both wait. When the wait times out, the call goes
// on as if released, though held_ stays true.
void TSlowFileSystem::WaitIfHeld(int& begun, int limit) {
    std::unique_lock lock(mutex_);
    if (held_ && limit >= 0 && begun >= limit) {
        ++waiting_;
        (void)released_.wait_for(lock, std::chrono::seconds(30), [this] { return !held_; });
        --waiting_;
    }
    ++begun;
}

void TSlowFileSystem::Opening(const std::string& path) {
    WaitIfHeld(foldersBegun_, folderLimit_);
    // Sleeps without the lock, so opens on several threads are delayed side by side. The path is
    // recorded before the real open, even when that then fails.
    std::this_thread::sleep_for(folderDelay_);
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
}

std::unique_ptr<os::IFolder> TSlowFileSystem::Wrap(const std::string& path,
                                                   std::unique_ptr<os::IFolder> folder) {
    // A failed open must stay null for the caller instead of becoming a folder around nothing.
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

// The machine's compression, each rewrite waiting first and recorded by the file system.
class TSlowFileSystem::TSlowTarget final : public os::ICompressionTarget {
public:
    explicit TSlowTarget(TSlowFileSystem& fs) : fs_(fs) {}
    os::TCompressResult Check(const std::string& path, const os::TFileId* expected,
                              os::TRewriteKind kind, os::TFileStamp& stamp) override {
        return local_.Check(path, expected, kind, stamp);
    }
    os::TCompressResult Rewrite(const std::string& path, const os::TFileId* expected,
                                os::TRewriteKind kind, const os::TRewriteGate& gate) override {
        fs_.WaitIfHeld(fs_.rewritesBegun_, fs_.rewriteLimit_);
        std::this_thread::sleep_for(fs_.compressDelay_);
        // Asked is what the pass let through its gate: a rewrite it stopped before its first
        // piece did not start.
        bool started = false;
        // Hands back the answer of the caller's gate unchanged. The gate runs before the lock is
        // taken, and started keeps a rewrite of many pieces to one entry.
        const os::TRewriteGate noting = [&](std::uint64_t bytes) {
            const os::TCompressResult admitted = gate(bytes);
            if (admitted.Ok() && !started) {
                started = true;
                std::lock_guard lock(fs_.mutex_);
                fs_.compressed_.push_back(path);
            }
            return admitted;
        };
        const os::TCompressResult done = local_.Rewrite(path, expected, kind, noting);
        // Counts an admitted rewrite once it has returned, successful or not; its path is in
        // compressed_ by then.
        if (started) {
            fs_.CompressionsDone.fetch_add(1);
        }
        return done;
    }
    bool Held(const std::string& path, const os::TFileId& expected, os::THeldData& held,
              os::TFileStamp& stamp) override {
        return local_.Held(path, expected, held, stamp);
    }
    bool VolumeSpace(const std::string& path, os::TVolumeSpace& space) override {
        return local_.VolumeSpace(path, space);
    }
    bool Sync(const std::string& mountPoint) override { return local_.Sync(mountPoint); }

private:
    TSlowFileSystem& fs_;
    os::TLocalCompressionTarget local_;
};

std::unique_ptr<os::ICompressionTarget> TSlowFileSystem::CompressionTarget() {
    return std::make_unique<TSlowTarget>(*this);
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
