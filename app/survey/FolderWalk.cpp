#include "app/survey/FolderWalk.h"

#include "app/survey/WorkPool.h"
#include "platform/os/Descriptors.h"
#include "platform/os/SystemError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::uint32_t kLeftOut = os::faHidden | os::faSysFile | os::faVolumeID;

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

struct FileRecord {
    std::size_t Offset;
    std::size_t Length;
    os::TFileInformation Info;
};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Locks `mutex`, trying a while before it sleeps: for a lock held a few instructions at a
// time by many threads, where a sleep and a wake-up cost far more than the wait.
std::unique_lock<std::mutex> LockSoon(std::mutex& mutex) {
    constexpr int kTries = 256;
    for (int i = 0; i < kTries; ++i) {
        if (mutex.try_lock()) {
            return std::unique_lock(mutex, std::adopt_lock);
        }
        CpuRelax();
    }
    return std::unique_lock(mutex);
}

// How far the reading of one folder has come.
enum class ReadStage : std::uint8_t {
    Unread,     // nobody has begun
    Reading,    // one thread opens and reads it; until it ends, the results are that thread's
    System,     // opened, not read: it carries the system attribute
    Claimed,    // opened, not read: another place of the walk reads the same folder
    Elsewhere,  // opened, not read: on another device, and the walk stays on one
    Unreadable, // opened, its entries could not be read
    Stopped,    // the reading was cancelled part-way
    Read,       // its files and subfolders are known
};

// A folder's stage and whether the walk has given it up, in one word: a job that finds
// it given up reads nothing below it. Whoever moves the stage from Unread to Reading owns
// the results until it stores another stage; after that they are only read.
class NodeState {
public:
    ReadStage Stage() const { return StageOf(word_.load(std::memory_order_acquire)); }
    bool GivenUp() const { return (word_.load(std::memory_order_relaxed) & kGivenUp) != 0; }
    void GiveUp() { word_.fetch_or(kGivenUp, std::memory_order_relaxed); }

    // Unread to Reading; false when another thread was first or it is done.
    bool Begin() {
        std::uint8_t word = word_.load(std::memory_order_relaxed);
        while (StageOf(word) == ReadStage::Unread) {
            if (word_.compare_exchange_weak(word, Word(word, ReadStage::Reading),
                                            std::memory_order_acquire, std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }
    // Publishes the owner's results (or Unread: someone else may try).
    void Finish(ReadStage stage) {
        std::uint8_t word = word_.load(std::memory_order_relaxed);
        while (!word_.compare_exchange_weak(word, Word(word, stage), std::memory_order_release,
                                            std::memory_order_relaxed)) {
        }
        // Only a folder the walk sleeps on wakes it, so a finished folder costs no wake-up.
        // Under the lock, so a waiter that saw Reading is asleep before the call or sees
        // the new stage itself.
        if ((word & kWaited) != 0) {
            const std::lock_guard lock(StageMutex());
            StageChanged().notify_all();
        }
    }
    // Returns once no thread is reading it: the stage then. A folder takes microseconds
    // to read when its blocks are cached, so the walk spins a little before it sleeps:
    // a sleep and a wake-up per folder cost more than the folder. The sleep is on a
    // condition variable, not std::atomic::wait: GCC 12's for platforms without a futex
    // (mingw) can miss a wake-up and wait for ever.
    ReadStage WaitWhileReading() const {
        constexpr int kSpins = 2048;
        for (int spin = 0; spin < kSpins; ++spin) {
            const std::uint8_t word = word_.load(std::memory_order_acquire);
            if (StageOf(word) != ReadStage::Reading) {
                return StageOf(word);
            }
            CpuRelax();
        }
        std::unique_lock lock(StageMutex());
        word_.fetch_or(kWaited, std::memory_order_acq_rel);
        StageChanged().wait(lock, [this] { return Stage() != ReadStage::Reading; });
        return Stage();
    }

private:
    // One for every folder of every walk: waits are rare, and each waiter checks its own.
    static std::mutex& StageMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::condition_variable& StageChanged() {
        static std::condition_variable changed;
        return changed;
    }

    static constexpr std::uint8_t kGivenUp = 0x80;
    static constexpr std::uint8_t kWaited = 0x40; // the walk sleeps until it is read
    static constexpr std::uint8_t kStage = 0x3f;
    static ReadStage StageOf(std::uint8_t word) { return static_cast<ReadStage>(word & kStage); }
    static std::uint8_t Word(std::uint8_t old, ReadStage stage) {
        return static_cast<std::uint8_t>((old & ~kStage) | static_cast<std::uint8_t>(stage));
    }
    mutable std::atomic<std::uint8_t> word_{static_cast<std::uint8_t>(ReadStage::Unread)};
};

// One folder of the walk. Its path lives in its parent's Subfolders (the first folder's in
// the caller's string), which outlive it.
struct Node {
    std::string_view Prefix;
    std::string_view Name; // in the parent folder; empty for the first folder
    int Depth = 0;
    std::weak_ptr<Node> Parent; // weak: a folder holds its subfolders, never the reverse
    std::shared_ptr<os::IFolder> ParentFolder; // until this one is open; else by Prefix
    NodeState State;

    std::shared_ptr<os::IFolder> Folder; // open until it is read
    os::TFileId Id;
    int Error = 0; // why it could not be opened or read
    std::string Names;
    std::vector<FileRecord> Files;
    std::vector<std::shared_ptr<Node>> Children;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Below a folder the walk will not enter: reading it would be wasted. A folder the
    // walk is done with is gone; above it nothing is known.
    bool Abandoned() const {
        if (State.GivenUp()) {
            return true;
        }
        for (std::shared_ptr<Node> up = Parent.lock(); up; up = up->Parent.lock()) {
            if (up->State.GivenUp()) {
                return true;
            }
        }
        return false;
    }
};

// The subfolders of one folder, made in one piece with their paths: they are made on the
// thread that reads the folder and let go on the walking thread, where each allocation
// freed waits for the reading thread's heap lock, so a folder's subfolders cost a few
// allocations, not a few each. Each is held by a shared_ptr that shares this one's count.
struct Subfolders {
    explicit Subfolders(std::size_t count) : Nodes(std::make_unique<Node[]>(count)) {}
    std::unique_ptr<Node[]> Nodes;
    std::string Paths; // reserved once, so the views into it stay valid
};

std::size_t HashOf(const os::TFileId& id) {
    std::uint64_t h = (id.Inode ^ (id.Device << 32 | id.Device >> 32)) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(h ^ h >> 29);
}

// The folders entered (or claimed) once, by id: open addressing in one array, so an insert
// is a probe or two in memory already touched, not a node allocated per folder.
class FileIdSet {
public:
    // False when `id` was in the set already.
    bool Insert(const os::TFileId& id) {
        if (id == os::TFileId{}) {
            return !std::exchange(hasZero_, true); // the empty slot's own value
        }
        if ((count_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        if (!Place(slots_, id)) {
            return false;
        }
        ++count_;
        return true;
    }

private:
    static bool Place(std::vector<os::TFileId>& slots, const os::TFileId& id) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = HashOf(id) & mask;; at = (at + 1) & mask) {
            if (slots[at] == id) {
                return false;
            }
            if (slots[at] == os::TFileId{}) {
                slots[at] = id;
                return true;
            }
        }
    }
    void Grow() {
        std::vector<os::TFileId> grown(std::max<std::size_t>(64, slots_.size() * 2));
        for (const os::TFileId& id : slots_) {
            if (id != os::TFileId{}) {
                Place(grown, id);
            }
        }
        slots_.swap(grown);
    }

    std::vector<os::TFileId> slots_;
    std::size_t count_ = 0;
    bool hasZero_ = false;
};

// A folder's file records, kept for the next folder once the walk is done with them.
struct FileBuffers {
    std::vector<FileRecord> Files;
    std::string Names;
};

// Spare buffers one thread holds for the folders it reads.
using BufferStash = std::vector<FileBuffers>;

// A folder is read on one thread and let go on the walking thread, and freeing into
// another thread's heap waits for that heap's lock: so the walk hands its emptied buffers
// back to the readers, a batch at a time, and few are freed or allocated at all.
class BufferShelf {
public:
    // The walking thread's own stash.
    BufferStash& Own() { return own_; }

    // On the walking thread.
    void Give(std::vector<FileRecord>& files, std::string& names) {
        if (files.capacity() > kLargest || names.capacity() > kLargest * 64) {
            std::vector<FileRecord>().swap(files);
            std::string().swap(names);
            return;
        }
        files.clear();
        names.clear();
        BufferStash& to = own_.size() < kBatch ? own_ : given_;
        to.push_back({std::move(files), std::move(names)});
        files = {};
        names = {};
        if (given_.size() >= kBatch) {
            const std::lock_guard lock(mutex_);
            std::move(given_.begin(), given_.end(), std::back_inserter(shelf_));
            given_.clear();
        }
    }
    // Buffers for the folder a thread reads from its stash, which is filled from the shelf
    // when empty; left empty when none are spare.
    void Take(std::vector<FileRecord>& files, std::string& names, BufferStash& stash) {
        if (stash.empty()) {
            const std::lock_guard lock(mutex_);
            const std::size_t n = std::min(kBatch, shelf_.size());
            std::move(shelf_.end() - static_cast<std::ptrdiff_t>(n), shelf_.end(),
                      std::back_inserter(stash));
            shelf_.resize(shelf_.size() - n);
        }
        if (!stash.empty()) {
            files = std::move(stash.back().Files);
            names = std::move(stash.back().Names);
            stash.pop_back();
        }
    }
    // What a reader did not use goes back on the shelf.
    void Return(BufferStash& stash) {
        if (stash.empty()) {
            return;
        }
        const std::lock_guard lock(mutex_);
        std::move(stash.begin(), stash.end(), std::back_inserter(shelf_));
        stash.clear();
    }

private:
    static constexpr std::size_t kBatch = 16;
    // Records; a larger folder's are freed, so what the shelf keeps stays small.
    static constexpr std::size_t kLargest = 256;

    std::mutex mutex_;
    BufferStash shelf_;
    BufferStash own_;   // the walking thread's
    BufferStash given_; // the walking thread's, not yet on the shelf
};

// The folders read ahead next, shared by the readers: the subfolders of the folder read
// last come first, each list in its order, so what is taken follows the walk's
// depth-first order. A folder is taken by one reader, and a list is made once per folder
// that has subfolders, so the lock is held for a few instructions per folder.
class Frontier {
public:
    void Push(std::vector<std::shared_ptr<Node>> folders) {
        if (folders.empty()) {
            return; // a list is never empty
        }
        const std::unique_lock lock = LockSoon(mutex_);
        lists_.push_back({std::move(folders), 0});
    }
    // The next folder, nullptr when none is left; `more` whether others are left after it.
    std::shared_ptr<Node> Take(bool& more) {
        std::vector<std::shared_ptr<Node>> spent; // freed once the lock is given back
        const std::unique_lock lock = LockSoon(mutex_);
        if (lists_.empty()) {
            more = false;
            return nullptr;
        }
        List& list = lists_.back();
        std::shared_ptr<Node> next = std::move(list.Folders[list.Next++]);
        if (list.Next == list.Folders.size()) {
            spent = std::move(list.Folders);
            lists_.pop_back();
        }
        more = !lists_.empty();
        return next;
    }

private:
    struct List {
        std::vector<std::shared_ptr<Node>> Folders;
        std::size_t Next;
    };
    std::mutex mutex_;
    std::vector<List> lists_; // the last is read first
};

// Folders open at once for reading ahead: of the descriptors left, what every thread
// may need besides (the folder it reads, a file's extent look, the folders the walk
// itself holds) stays free; half of the rest.
int OpenBudget(unsigned threads) {
    const long reserve = 16 + 3 * static_cast<long>(threads);
    return static_cast<int>(std::clamp<long>((os::DescriptorsLeft() - reserve) / 2, 0, 4096));
}

class WalkRun {
public:
    WalkRun(os::IFileSystem& fileSystem, TSurveyProgress* progress, std::int64_t heldBefore,
            const TWalkLimits& limits, std::size_t rootLength, unsigned threads)
        : fileSystem_(fileSystem), progress_(progress), heldBefore_(heldBefore), limits_(limits),
          rootLength_(rootLength), budget_(threads > 1 ? OpenBudget(threads) : 0) {}
    WalkRun(const WalkRun&) = delete;
    WalkRun& operator=(const WalkRun&) = delete;

    // Set before any job runs, so every thread reads it as it was set.
    void SetRootDevice(std::uint64_t device) { rootDevice_ = device; }

    // Ends the reading ahead: the jobs still queued return at once.
    void Stop() { stop_.store(true, std::memory_order_relaxed); }

    bool Cancelled() const {
        return stop_.load(std::memory_order_relaxed) ||
               (progress_ != nullptr && progress_->Cancelled());
    }

    // Opens the node's folder; false when it cannot be opened.
    bool Open(Node& node) {
        os::ForgetLastOpenFailure();
        std::unique_ptr<os::IFolder> folder =
            node.ParentFolder ? node.ParentFolder->OpenFolder(node.Name)
                              : fileSystem_.OpenFolder(std::string(node.Prefix));
        if (!folder) {
            node.Error = os::LastSystemError();
            return false;
        }
        node.ParentFolder.reset();
        node.Id = folder->Id();
        open_.fetch_add(1, std::memory_order_relaxed);
        node.Folder = std::shared_ptr<os::IFolder>(folder.release(), [this](os::IFolder* f) {
            delete f;
            open_.fetch_sub(1, std::memory_order_relaxed);
        });
        return true;
    }

    // Reads the entries of the open folder: its files' information, and its subfolders.
    ReadStage Fill(const std::shared_ptr<Node>& node, BufferStash& stash) {
        os::TFolderEntries& entries = Entries();
        const std::shared_ptr<os::IFolder> folder = std::move(node->Folder);
        os::ClearSystemError();
        if (!folder->ReadEntries(entries, os::TEntryDetail::Kind)) {
            node->Error = os::LastSystemError();
            return ReadStage::Unreadable;
        }
        // The path below the first folder, made only for a walk that asks by path.
        std::string below;
        auto excluded = [&](std::string_view name, bool isFolder) {
            if (!limits_.Excluded) {
                return false;
            }
            below.assign(node->Prefix.substr(std::min(rootLength_, node->Prefix.size())));
            below.append(name);
            return limits_.Excluded(below, isFolder);
        };
        buffers_.Take(node->Files, node->Names, stash);
        node->Files.reserve(entries.Count());
        // The file pass: every entry that is not a folder, whatever its other bits.
        for (std::size_t i = 0; i < entries.Count(); ++i) {
            if (Cancelled()) {
                return ReadStage::Stopped;
            }
            const os::TFolderEntry entry = entries[i];
            if (IsDotOrDotDot(entry.Name) || (entry.Attributes & os::faDirectory) != 0 ||
                excluded(entry.Name, false)) {
                continue;
            }
            FileRecord record{node->Names.size(), entry.Name.size(), {}};
            if (folder->FileInformation(entry.Name, record.Info) &&
                record.Info.Size >= limits_.MinSize) {
                // Here, relative to the open folder, on whichever thread reads it.
                if (record.Info.LastAccessSeconds < heldBefore_) {
                    record.Info.HeldCompressed = folder->HeldCompressed(entry.Name, record.Info);
                    record.Info.HeldKnown = true;
                }
                node->Names.append(entry.Name);
                node->Files.push_back(record);
            }
        }
        // The folder pass, over the same enumeration.
        std::vector<std::string_view> names; // into the entries
        std::size_t paths = 0;
        for (std::size_t i = 0; i < entries.Count(); ++i) {
            const os::TFolderEntry entry = entries[i];
            if ((entry.Attributes & kLeftOut) == 0 && (entry.Attributes & os::faDirectory) != 0 &&
                !IsDotOrDotDot(entry.Name) &&
                !(limits_.NoFollow && (entry.Attributes & os::faSymLink) != 0) &&
                !excluded(entry.Name, true)) {
                names.push_back(entry.Name);
                paths += node->Prefix.size() + entry.Name.size() + 1;
            }
        }
        if (!names.empty()) {
            const auto made = std::make_shared<Subfolders>(names.size());
            made->Paths.reserve(paths);
            node->Children.reserve(names.size());
            for (std::size_t k = 0; k < names.size(); ++k) {
                Node& child = made->Nodes[k];
                const std::size_t at = made->Paths.size();
                made->Paths.append(node->Prefix).append(names[k]).push_back(os::PathDelimiter);
                child.Prefix = std::string_view(made->Paths).substr(at);
                child.Name = child.Prefix.substr(node->Prefix.size(), names[k].size());
                child.Depth = node->Depth + 1;
                child.Parent = node;
                child.ParentFolder = folder; // its subfolders hold it until they are open
                node->Children.emplace_back(made, &child);
            }
        }
        return ReadStage::Read;
    }

    // Claims the folder for reading ahead; false when another place of the walk has.
    // Every thread claims every folder it reads, so the set is split by hash: threads
    // seldom wait for each other there.
    bool Claim(const os::TFileId& id) {
        // The hash's high bits pick the shard, its low bits the slot within it.
        ClaimShard& shard = claims_[(HashOf(id) >> 58) % claims_.size()];
        const std::unique_lock lock = LockSoon(shard.Mutex);
        return shard.Claimed.Insert(id);
    }

    // Puts `children` (a folder's subfolders, in their order) first in line for reading
    // ahead, and asks for one more reader where a thread of the pool is idle.
    void Publish(TWorkPool::TGroup& jobs, std::vector<std::shared_ptr<Node>> children) {
        if (!children.empty()) {
            frontier_.Push(std::move(children));
            AddReaderIfIdle(jobs);
        }
    }

    // One wake-up per thread that joins, not one per folder: a reader stays until nothing
    // is left to read. Before the jobs of equal rank others spawn meanwhile (the sorting of
    // the names the walk finds), since the walk waits for what it reads.
    void AddReaderIfIdle(TWorkPool::TGroup& jobs) {
        if (jobs.Pool().HasIdleThreads()) {
            jobs.Spawn([this, &jobs] { ReadAhead(jobs); }, 1);
        }
    }

    // A pool job: reads the folders the walk needs next before it reaches them, taking
    // each from the frontier, so that the readers go through the tree side by side in the
    // walk's order, just ahead of it.
    void ReadAhead(TWorkPool::TGroup& jobs) {
        BufferStash stash;
        bool more = true;
        while (!Cancelled()) {
            const std::shared_ptr<Node> node = frontier_.Take(more);
            if (!node) {
                break;
            }
            if (more) {
                AddReaderIfIdle(jobs);
            }
            std::vector<std::shared_ptr<Node>> children = ReadOne(node, stash);
            if (!children.empty()) {
                frontier_.Push(std::move(children));
            }
        }
        buffers_.Return(stash);
    }

    // Reads one folder ahead of the walk, when that is likely of use; its subfolders when
    // it was read.
    std::vector<std::shared_ptr<Node>> ReadOne(const std::shared_ptr<Node>& node,
                                               BufferStash& stash) {
        if (Cancelled() || node->Abandoned() ||
            open_.load(std::memory_order_relaxed) >= budget_.load(std::memory_order_relaxed)) {
            return {}; // the walk reads it itself when it comes there
        }
        if (!node->State.Begin()) {
            return {};
        }
        if (!Open(*node)) {
            // Perhaps only for want of descriptors now: the walk tries again itself.
            node->State.Finish(ReadStage::Unread);
            return {};
        }
        // A folder that another place of the walk reads too (a link) waits for the walk
        // to say which place enters it.
        ReadStage stage = ReadStage::System;
        if (!node->Folder->System()) {
            stage = !Enters(*node)    ? ReadStage::Elsewhere
                    : Claim(node->Id) ? Fill(node, stash)
                                      : ReadStage::Claimed;
        }
        node->Folder.reset();
        // Once published, the walk may take the subfolders away at any moment.
        std::vector<std::shared_ptr<Node>> children;
        if (stage == ReadStage::Read) {
            children = node->Children;
        }
        node->State.Finish(stage);
        return children;
    }

    void Walk(std::shared_ptr<Node> root, TWorkPool::TGroup* jobs,
              const TFolderWalk::TVisit& visit) {
        FileIdSet entered;
        std::vector<TWalkedFile> files;
        std::string prefix;
        stack_.push_back(std::move(root));
        bool first = true;
        while (!stack_.empty() && !Cancelled()) {
            const std::shared_ptr<Node> node = std::move(stack_.back());
            stack_.pop_back();
            // Owned: this thread reads it (it is the first, or no job has begun it; a job
            // that could not open it gives it back).
            bool owned = first;
            ReadStage stage = ReadStage::Reading;
            while (!owned && !(owned = node->State.Begin())) {
                stage = WaitOrHelp(*node, jobs);
                if (stage != ReadStage::Unread) {
                    break;
                }
            }
            if (owned) {
                if (!node->Folder && !OpenHere(*node, jobs)) {
                    node->State.Finish(ReadStage::Unreadable);
                    TellUnreadable(*node);
                    continue;
                }
                if (node->Folder->System()) {
                    stage = ReadStage::System;
                } else if (!Enters(*node)) {
                    stage = ReadStage::Elsewhere;
                }
            }
            if ((stage == ReadStage::System || stage == ReadStage::Elsewhere) && !first) {
                node->Folder.reset();
                if (owned) {
                    node->State.Finish(stage);
                }
                continue;
            }
            first = false;
            // Here, in the walk's order, and only here, is a folder entered or not.
            if (!entered.Insert(node->Id)) {
                node->Folder.reset();
                if (owned) {
                    node->State.Finish(ReadStage::Claimed);
                }
                Discard(*node);
                continue;
            }
            if (owned || stage == ReadStage::Claimed) {
                // Read here: no job had begun, or another place had claimed it ahead.
                if (!node->Folder && !OpenHere(*node, jobs)) {
                    node->State.Finish(ReadStage::Unreadable);
                    TellUnreadable(*node);
                    continue;
                }
                Claim(node->Id);
                stage = Fill(node, buffers_.Own());
                node->State.Finish(stage);
                if (jobs != nullptr && stage == ReadStage::Read) {
                    Publish(*jobs, node->Children);
                }
            }
            if (stage == ReadStage::Stopped) {
                break;
            }
            if (stage == ReadStage::Unreadable) {
                TellUnreadable(*node);
            }
            if (stage != ReadStage::Read) {
                continue;
            }
            if (progress_ != nullptr) {
                progress_->SetCurrent(node->Prefix);
            }
            files.clear();
            for (const FileRecord& record : node->Files) {
                files.push_back({std::string_view(node->Names).substr(record.Offset, record.Length),
                                 record.Info});
            }
            prefix.assign(node->Prefix);
            if (!visit(prefix, files)) {
                break;
            }
            files.clear();
            buffers_.Give(node->Files, node->Names);
            for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) {
                stack_.push_back(std::move(*child));
            }
            node->Children.clear();
        }
        Stop();
        for (const std::shared_ptr<Node>& left : stack_) {
            Discard(*left);
        }
        stack_.clear();
    }

private:
    // Waits for a job to finish reading `node`; meanwhile reads, in its place, a folder
    // the walk needs soon that no job has begun, so that waiting is work, not a sleep.
    ReadStage WaitOrHelp(const Node& node, TWorkPool::TGroup* jobs) {
        constexpr std::size_t kLookAhead = 8;
        for (;;) {
            if (node.State.Stage() != ReadStage::Reading) {
                return node.State.Stage();
            }
            std::shared_ptr<Node> next;
            for (std::size_t i = 0; i < std::min(kLookAhead, stack_.size()); ++i) {
                const std::shared_ptr<Node>& soon = stack_[stack_.size() - 1 - i];
                if (soon->State.Stage() == ReadStage::Unread) {
                    next = soon;
                    break;
                }
            }
            if (!next || jobs == nullptr) {

                return node.State.WaitWhileReading();
            }
            std::vector<std::shared_ptr<Node>> children = ReadOne(next, buffers_.Own());
            if (next->State.Stage() == ReadStage::Unread) {
                return node.State.WaitWhileReading(); // not read here (no descriptors to spare)
            }
            Publish(*jobs, std::move(children));
        }
    }

    // Opens a folder the walk needs now. Short of descriptors, it gives back what it can
    // and tries again: first the reading ahead stops and its jobs end; then the folders
    // held open only so that their subfolders can be opened relative to them are let go
    // (those subfolders are opened by path); last, it waits a little for the rest of the
    // program. False when the folder cannot be opened for another reason.
    bool OpenHere(Node& node, TWorkPool::TGroup* jobs) {
        constexpr int kPatientTries = 50;
        for (int attempt = 0;; ++attempt) {
            if (Open(node)) {
                return true;
            }
            if (!os::LastOpenShortOfDescriptors()) {
                return false;
            }
            if (attempt == 0) {
                budget_.store(0, std::memory_order_relaxed);
                if (jobs != nullptr) {
                    jobs->Wait();
                }
            } else if (attempt == 1) {
                for (const std::shared_ptr<Node>& held : stack_) {
                    LetGoOfParents(*held);
                }
            } else if (attempt < kPatientTries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                throw std::system_error(std::make_error_code(std::errc::too_many_files_open),
                                        "cannot open the folder " + std::string(node.Prefix));
            }
        }
    }

public:
    // A folder on another device is not entered when the walk stays on one; the first
    // folder's device is known before any other folder is opened.
    bool Enters(const Node& node) const {
        return !limits_.OneFileSystem || node.Id.Device == rootDevice_;
    }

    void TellUnreadable(const Node& node) const {
        if (!limits_.Unreadable || Cancelled()) {
            return;
        }
        std::string path(node.Prefix);
        if (path.size() > 1 && path.back() == os::PathDelimiter) {
            path.pop_back();
        }
        limits_.Unreadable(path, node.Error);
    }

private:
    // No job runs any more: the nodes below `node` are this thread's.
    static void LetGoOfParents(Node& node) {
        if (node.ParentFolder && node.Prefix.size() < PATH_MAX) {
            node.ParentFolder.reset();
        }
        if (node.State.Stage() == ReadStage::Read) {
            for (const std::shared_ptr<Node>& child : node.Children) {
                LetGoOfParents(*child);
            }
        }
    }

    // The walk will not enter the node: reading below it stops too. Its subfolders are
    // known once it is read, and then only read.
    static void Discard(Node& node) {
        node.State.GiveUp();
        if (node.State.Stage() == ReadStage::Read) {
            for (const std::shared_ptr<Node>& child : node.Children) {
                child->State.GiveUp();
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
    std::atomic<int> budget_;
    std::atomic<int> open_{0};
    std::atomic<bool> stop_{false};
    struct alignas(64) ClaimShard {
        std::mutex Mutex;
        FileIdSet Claimed;
    };
    std::array<ClaimShard, 32> claims_;
    std::vector<std::shared_ptr<Node>> stack_; // the walk's own, on its thread
    BufferShelf buffers_;
    Frontier frontier_;
};

} // namespace

TFolderWalk::TFolderWalk(os::IFileSystem& fileSystem, TWorkPool* pool, TSurveyProgress* progress)
    : fileSystem_(fileSystem), pool_(pool), progress_(progress) {}

void TFolderWalk::Walk(const std::string& prefix, const TVisit& visit) {
    const bool parallel = pool_ != nullptr && pool_->Threads() > 1;
    threadsUsed_ = parallel ? pool_->Threads() : 1;
    WalkRun run(fileSystem_, progress_, heldBefore_, limits_, prefix.size(), threadsUsed_);
    auto root = std::make_shared<Node>();
    root->Prefix = prefix;
    root->State.Begin();
    if (!run.Open(*root)) {
        if (os::LastOpenShortOfDescriptors()) {
            throw std::system_error(std::make_error_code(std::errc::too_many_files_open),
                                    "cannot open the folder " + prefix);
        }
        run.TellUnreadable(*root);
        return;
    }
    run.SetRootDevice(root->Id.Device);
    if (!parallel) {
        run.Walk(std::move(root), nullptr, visit);
        return;
    }
    // Declared after the run: the jobs end before the run they use goes, also when the
    // visit throws (the run is stopped first).
    TWorkPool::TGroup jobs(*pool_);
    struct StopOnExit {
        WalkRun& Run;
        ~StopOnExit() { Run.Stop(); }
    } stopOnExit{run};
    run.Walk(std::move(root), &jobs, visit);
    jobs.Wait();
}
