// What one survey shares: the pool of threads for the walk, the keys and the sort, the
// compression pass and the row texts, sized once by the thread rule.
#pragma once

#include "app/survey/WorkPool.h"
#include "platform/os/DiskKind.h"
#include "platform/os/FileSystem.h"

#include <memory>
#include <string>
#include <vector>

// The thread rule: a real rotating disk gets kRotatingThreads, where more parallel reads
// only add seeks; every other disk (solid-state, a hypervisor's virtual disk whatever it
// says about rotating, no disk at all) gets the machine's cores, at most 16. A survey of
// several folders takes the rule of the slowest disk among them. A thread count given
// (the command line's --threads) overrides the rule.
class TSurveyContext {
public:
    // Measured on a throttled disk (bench/rotating-bench): every thread past the first
    // cost time there (2 threads 1.24x one, 4 and 8 about 1.55x); 2 keeps a short queue
    // for the disk's own reordering at the least cost.
    static constexpr unsigned kRotatingThreads = 2;

    static unsigned ThreadsFor(os::TDiskKind kind);

    // `threads` 0: the rule for the disks of `folders`, each asked of `fileSystem`.
    TSurveyContext(os::IFileSystem& fileSystem, const std::vector<std::string>& folders,
                   unsigned threads = 0);
    TSurveyContext(const TSurveyContext&) = delete;
    TSurveyContext& operator=(const TSurveyContext&) = delete;

    TWorkPool& Pool() const { return *pool_; }
    // For what keeps working on the survey's rows after this context (a list's sorter).
    const std::shared_ptr<TWorkPool>& SharedPool() const { return pool_; }
    unsigned Threads() const { return pool_->Threads(); }
    // The slowest disk of the folders; NoDisk when a thread count was given.
    os::TDiskKind DiskKind() const { return diskKind_; }

private:
    os::TDiskKind diskKind_ = os::TDiskKind::NoDisk;
    std::shared_ptr<TWorkPool> pool_;
};
