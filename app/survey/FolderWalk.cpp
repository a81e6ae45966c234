#include "app/survey/FolderWalk.h"

#include "app/survey/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

enum : int { kUnread = 0, kReading = 1, kDone = 2 };

constexpr std::uint32_t kLeftOut = os::faHidden | os::faSysFile | os::faVolumeID;

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

struct TFileRecord {
    std::size_t Offset;
    std::size_t Length;
    os::TFileInformation Info;
};

// One folder of the walk. Whoever moves State from kUnread to kReading owns the results
// until it stores kDone; after that they are only read.
struct TNode {
    std::string Prefix;
    std::string Name; // in the parent folder; empty for the first folder
    int Depth = 0;
    std::weak_ptr<TNode> Parent; // weak: a folder holds its subfolders, never the reverse
    std::shared_ptr<os::IFolder> ParentFolder; // until this one is filled
    std::atomic<int> State{kUnread};
    std::atomic<bool> Discarded{false};

    std::shared_ptr<os::IFolder> Folder; // open until its subfolders are
    bool Opened = false;
    bool System = false;
    bool Filled = false; // entries read: files and subfolders known
    bool ReadOk = false;
    bool Aborted = false;
    int Error = 0; // why it could not be opened or read
    os::TFileId Id;
    std::string Names;
    std::vector<TFileRecord> Files;
    std::vector<std::shared_ptr<TNode>> Children;

    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    // Below a folder the walk will not enter: reading it would be wasted. A folder the
    // walk is done with is gone; above it nothing is known.
    bool Abandoned() const {
        if (Discarded.load(std::memory_order_relaxed)) {
            return true;
        }
        for (std::shared_ptr<TNode> up = Parent.lock(); up; up = up->Parent.lock()) {
            if (up->Discarded.load(std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }
};

// Folders open at once for reading ahead, so that a wide tree never runs out of
// descriptors: well below the process's limit.
int OpenBudget() {
    return static_cast<int>(std::clamp<std::uint64_t>(os::OpenHandleLimit() / 4, 16, 4096));
}

class TWalkRun {
public:
    TWalkRun(os::IFileSystem& fileSystem, TSurveyProgress* progress, std::int64_t heldBefore,
             const TWalkLimits& limits, std::size_t rootLength)
        : fileSystem_(fileSystem), progress_(progress), heldBefore_(heldBefore), limits_(limits),
          rootLength_(rootLength), budget_(OpenBudget()) {}
    TWalkRun(const TWalkRun&) = delete;
    TWalkRun& operator=(const TWalkRun&) = delete;

    // Set before any job runs, so every thread reads it as it was set.
    void SetRootDevice(std::uint64_t device) { rootDevice_ = device; }

    // Ends the reading ahead: the jobs still queued return at once.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    bool Cancelled() const {
        return stop_.load(std::memory_order_relaxed) ||
               (progress_ != nullptr && progress_->Cancelled());
    }

    void Open(TNode& node) {
        errno = 0;
        std::unique_ptr<os::IFolder> folder = node.ParentFolder
                                                  ? node.ParentFolder->OpenFolder(node.Name)
                                                  : fileSystem_.OpenFolder(node.Prefix);
        node.Opened = folder != nullptr;
        if (!folder) {
            node.Error = errno;
            return;
        }
        node.Id = folder->Id();
        node.System = folder->System();
        open_.fetch_add(1, std::memory_order_relaxed);
        node.Folder = std::shared_ptr<os::IFolder>(folder.release(), [this](os::IFolder* f) {
            delete f;
            open_.fetch_sub(1, std::memory_order_relaxed);
        });
    }

    // Reads the entries of the open folder: its files' information, and its subfolders.
    void Fill(const std::shared_ptr<TNode>& node) {
        node->ParentFolder.reset();
        node->Filled = true;
        os::TFolderEntries& entries = Entries();
        errno = 0;
        if (!node->Folder->ReadEntries(entries, os::TEntryDetail::Kind)) {
            node->Error = errno;
            node->Folder.reset();
            return;
        }
        // The path below the first folder, made only for a walk that asks by path.
        std::string below;
        auto excluded = [&](std::string_view name, bool folder) {
            if (!limits_.Excluded) {
                return false;
            }
            below.assign(node->Prefix, std::min(rootLength_, node->Prefix.size()));
            below.append(name);
            return limits_.Excluded(below, folder);
        };
        node->Files.reserve(entries.Count());
        // The file pass: every entry that is not a folder, whatever its other bits.
        for (std::size_t i = 0; i < entries.Count(); ++i) {
            if (Cancelled()) {
                node->Aborted = true;
                node->Folder.reset();
                return;
            }
            const os::TFolderEntry entry = entries[i];
            if (IsDotOrDotDot(entry.Name) || (entry.Attributes & os::faDirectory) != 0) {
                continue;
            }
            if (excluded(entry.Name, false)) {
                continue;
            }
            TFileRecord record{node->Names.size(), entry.Name.size(), {}};
            if (node->Folder->FileInformation(entry.Name, record.Info) &&
                record.Info.Size >= limits_.MinSize) {
                // Here, relative to the open folder, on whichever thread reads it.
                if (record.Info.LastAccessSeconds < heldBefore_) {
                    record.Info.HeldCompressed =
                        node->Folder->HeldCompressed(entry.Name, record.Info);
                    record.Info.HeldKnown = true;
                }
                node->Names.append(entry.Name);
                node->Files.push_back(record);
            }
        }
        // The folder pass, over the same enumeration.
        for (std::size_t i = 0; i < entries.Count(); ++i) {
            const os::TFolderEntry entry = entries[i];
            if ((entry.Attributes & kLeftOut) == 0 && (entry.Attributes & os::faDirectory) != 0 &&
                !IsDotOrDotDot(entry.Name) &&
                !(limits_.NoFollow && (entry.Attributes & os::faSymLink) != 0) &&
                !excluded(entry.Name, true)) {
                auto child = std::make_shared<TNode>();
                child->Prefix.reserve(node->Prefix.size() + entry.Name.size() + 1);
                child->Prefix.append(node->Prefix).append(entry.Name).push_back(os::PathDelimiter);
                child->Name.assign(entry.Name);
                child->Depth = node->Depth + 1;
                child->Parent = node;
                child->ParentFolder = node->Folder;
                node->Children.push_back(std::move(child));
            }
        }
        node->ReadOk = true;
        node->Folder.reset(); // its subfolders hold it until they are open
    }

    // Claims the folder for reading ahead; false when another place of the walk has.
    bool Claim(const os::TFileId& id) {
        const std::lock_guard lock(claimMutex_);
        return claimed_.insert(id).second;
    }

    void SpawnChildren(TWorkPool& pool, const std::vector<std::shared_ptr<TNode>>& children) {
        // Deeper folders first, subfolders in their order: close to the walk's own order,
        // so what it needs next is mostly read already.
        for (const std::shared_ptr<TNode>& child : children) {
            pool.Spawn([this, &pool, child] { ReadAhead(pool, child); }, child->Depth);
        }
    }

    // A pool job: reads a folder before the walk reaches it, when that is likely of use.
    void ReadAhead(TWorkPool& pool, const std::shared_ptr<TNode>& node) {
        if (Cancelled() || node->Abandoned() || open_.load(std::memory_order_relaxed) >= budget_) {
            return; // the walk reads it itself when it comes there
        }
        int expected = kUnread;
        if (!node->State.compare_exchange_strong(expected, kReading, std::memory_order_acquire)) {
            return;
        }
        Open(*node);
        if (!node->Opened) {
            // Perhaps only for want of descriptors now: the walk tries again itself.
            node->State.store(kUnread, std::memory_order_release);
            node->State.notify_all();
            return;
        }
        // A folder that another place of the walk reads too (a link) waits for the walk
        // to say which place enters it.
        const bool fill = !node->System && Enters(*node) && Claim(node->Id);
        if (fill) {
            Fill(node);
        } else {
            node->Folder.reset();
        }
        // Once published, the walk may take the subfolders away at any moment.
        std::vector<std::shared_ptr<TNode>> children;
        if (fill && node->ReadOk && !node->Aborted) {
            children = node->Children;
        }
        node->State.store(kDone, std::memory_order_release);
        node->State.notify_all();
        SpawnChildren(pool, children);
    }

    // Takes the folder's results, reading it here when no job has begun; true when this
    // thread owns it then (it was read here, or not yet at all).
    bool Obtain(TNode& node) {
        for (;;) {
            int state = node.State.load(std::memory_order_acquire);
            if (state == kDone) {
                return false;
            }
            if (state == kUnread) {
                if (node.State.compare_exchange_strong(state, kReading,
                                                       std::memory_order_acquire)) {
                    Open(node);
                    return true;
                }
                continue;
            }
            node.State.wait(state, std::memory_order_acquire);
        }
    }

    void Walk(std::shared_ptr<TNode> root, TWorkPool* pool, const TFolderWalk::TVisit& visit) {
        std::set<os::TFileId> entered;
        std::vector<TWalkedFile> files;
        std::vector<std::shared_ptr<TNode>> stack{std::move(root)};
        bool first = true;
        while (!stack.empty() && !Cancelled()) {
            const std::shared_ptr<TNode> node = std::move(stack.back());
            stack.pop_back();
            const bool mine = first || Obtain(*node);
            if (!node->Opened) {
                TellUnreadable(*node);
                continue;
            }
            if (!first && (node->System || !Enters(*node))) {
                continue;
            }
            first = false;
            // Here, in the walk's order, and only here, is a folder entered or not.
            if (!entered.insert(node->Id).second) {
                Discard(*node, true);
                continue;
            }
            if (!node->Filled) {
                if (!mine) {
                    Open(*node); // another place had claimed it while reading ahead
                    if (!node->Opened) {
                        TellUnreadable(*node);
                        continue;
                    }
                }
                Claim(node->Id);
                Fill(node);
                if (pool != nullptr && node->ReadOk && !node->Aborted) {
                    SpawnChildren(*pool, node->Children);
                }
            }
            if (node->Aborted) {
                break;
            }
            if (!node->ReadOk) {
                TellUnreadable(*node);
                continue;
            }
            if (progress_ != nullptr) {
                progress_->SetCurrent(node->Prefix);
            }
            files.clear();
            for (const TFileRecord& record : node->Files) {
                files.push_back({std::string_view(node->Names).substr(record.Offset, record.Length),
                                 record.Info});
            }
            if (!visit(node->Prefix, files)) {
                break;
            }
            files.clear();
            std::vector<TFileRecord>().swap(node->Files);
            std::string().swap(node->Names);
            for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) {
                stack.push_back(std::move(*child));
            }
            node->Children.clear();
        }
        Stop();
        for (const std::shared_ptr<TNode>& left : stack) {
            Discard(*left, false);
        }
        stack.clear();
    }

private:
    // A folder on another device is not entered when the walk stays on one; the first
    // folder's device is known before any other folder is opened.
    bool Enters(const TNode& node) const {
        return !limits_.OneFileSystem || node.Id.Device == rootDevice_;
    }

    void TellUnreadable(const TNode& node) const {
        if (!limits_.Unreadable || Cancelled()) {
            return;
        }
        std::string path = node.Prefix;
        if (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        limits_.Unreadable(path, node.Error);
    }

    // The node's subfolders are known once it is read; reading them ahead stops too.
    // `owned`: this thread has the node's results (it took them, or read it itself).
    static void Discard(TNode& node, bool owned) {
        node.Discarded.store(true, std::memory_order_relaxed);
        if (owned || node.State.load(std::memory_order_acquire) == kDone) {
            for (const std::shared_ptr<TNode>& child : node.Children) {
                child->Discarded.store(true, std::memory_order_relaxed);
            }
        }
    }

    static os::TFolderEntries& Entries() {
        // Reused folder by folder on each thread: two allocations per thread, not per folder.
        thread_local os::TFolderEntries entries;
        return entries;
    }

    os::IFileSystem& fileSystem_;
    TSurveyProgress* progress_;
    const std::int64_t heldBefore_;
    const TWalkLimits& limits_;
    const std::size_t rootLength_;
    std::uint64_t rootDevice_ = 0;
    const int budget_;
    std::atomic<int> open_{0};
    std::atomic<bool> stop_{false};
    std::mutex claimMutex_;
    std::set<os::TFileId> claimed_;
};

} // namespace

TFolderWalk::TFolderWalk(os::IFileSystem& fileSystem, unsigned threads, TSurveyProgress* progress)
    : fileSystem_(fileSystem), threads_(threads), progress_(progress) {}

void TFolderWalk::Walk(const std::string& prefix, const TVisit& visit) {
    TWalkRun run(fileSystem_, progress_, heldBefore_, limits_, prefix.size());
    auto root = std::make_shared<TNode>();
    root->Prefix = prefix;
    root->State.store(kReading, std::memory_order_relaxed);
    run.Open(*root);
    if (root->Opened) {
        run.SetRootDevice(root->Id.Device);
    }
    unsigned threads = threads_;
    if (threads == 0) {
        threads = root->Opened && root->Folder->OnRotatingDisk() ? 1 : TWorkPool::DefaultThreads();
    }
    threadsUsed_ = threads;
    std::optional<TWorkPool> pool;
    if (threads > 1) {
        pool.emplace(threads);
    }
    // Also when the visit throws, the jobs stop and end before the run they use goes.
    struct TStopOnExit {
        TWalkRun& Run;
        ~TStopOnExit() { Run.Stop(); }
    } stopOnExit{run};
    run.Walk(std::move(root), pool ? &*pool : nullptr, visit);
    if (pool) {
        pool->Wait();
    }
}
