// The walk of a folder tree in depth-first pre-order, its folders read ahead on a pool.
#pragma once

#include "app/survey/SurveyProgress.h"
#include "platform/os/FileSystem.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TWorkPool;

// What a walk leaves out beyond what it always leaves out, and whom it tells of folders it
// could not read. The default leaves out nothing more and tells no one.
struct TWalkLimits {
    // Entries that are links to folders are not entered (the first folder still is).
    bool NoFollow = false;
    // Folders on another device than the first folder are not entered.
    bool OneFileSystem = false;
    // Files smaller than this are not visited.
    std::uint64_t MinSize = 0;
    // Whether the entry at `below` (its path below the first folder, "a/b") is left out:
    // a folder is then not entered, a file not visited. From any of the walk's threads.
    std::function<bool(std::string_view below, bool folder)> Excluded;
    // A folder the walk would enter that could not be opened or read: its path (no
    // trailing "/" but on the root) and the system's error number, 0 when none was given.
    // On the walking thread, in walk order.
    std::function<void(const std::string& path, int error)> Unreadable;
};

struct TWalkedFile {
    std::string_view Name;
    os::TFileInformation Info;
};

// Visits, on the calling thread, every folder the one-thread walk enters, in its order:
// the files of a folder (its entries that are not folders and whose information could be
// read, in enumeration order) before any of its subfolders, each subfolder finished before
// the next. Hidden, system and volume-label subfolders are left out, and so is a subfolder
// that carries the system attribute itself; a folder already entered (reached again by a
// link) is not entered again.
//
// On a pool of more than one thread, its jobs open and read folders ahead of the visit, while
// the decisions that depend on the order (which place enters a folder reached twice) are
// taken here, in the walk's order. So what is visited never depends on the thread count
// or on timing. Subfolders are opened relative to their parent, so depth is not limited
// by the length of a path. A folder that cannot be opened for want of descriptors is
// tried again once the walk has given back what it can; it is never taken for unreadable.
class TFolderWalk {
public:
    // Returns false to stop the walk.
    using TVisit =
        std::function<bool(const std::string& prefix, const std::vector<TWalkedFile>& files)>;

    // `pool` nullptr, or a pool of one thread: every folder is read on the calling thread.
    // The pool must outlive the walk; others may share it meanwhile.
    TFolderWalk(os::IFileSystem& fileSystem, TWorkPool* pool, TSurveyProgress* progress);

    // For the files last accessed before `seconds` (UTC, since 1970), the folder's reader
    // also asks how their data is held (IFolder::HeldCompressed), and the visit gets the
    // answer in Info. None by default.
    void ReadHeldCompressedBefore(std::int64_t seconds) { heldBefore_ = seconds; }

    void SetLimits(TWalkLimits limits) { limits_ = std::move(limits); }

    // Walks the folder `prefix` (a path ending with "/"). Stops within one entry once the
    // progress is cancelled; what was visited until then is a start of the whole walk.
    // Throws std::system_error (EMFILE) when a folder cannot be opened for want of
    // descriptors even after the walk gave back its own.
    void Walk(const std::string& prefix, const TVisit& visit);

    // The thread count the last walk used.
    unsigned ThreadsUsed() const { return threadsUsed_; }

private:
    os::IFileSystem& fileSystem_;
    TWorkPool* pool_;
    TSurveyProgress* progress_;
    unsigned threadsUsed_ = 0;
    std::int64_t heldBefore_ = std::numeric_limits<std::int64_t>::min();
    TWalkLimits limits_;
};
