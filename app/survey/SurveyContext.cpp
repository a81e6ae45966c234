/*
 * Sizes the survey's pool: a given thread count is taken as it is, while 0 opens the folders in
 * turn and lets their slowest disk decide.
 */
#include "app/survey/SurveyContext.h"

unsigned TSurveyContext::ThreadsFor(os::TDiskKind kind) {
    return kind == os::TDiskKind::Rotating ? kRotatingThreads : TWorkPool::DefaultThreads();
}

TSurveyContext::TSurveyContext(os::IFileSystem& fileSystem, const std::vector<std::string>& folders,
                               unsigned threads) {
    if (threads == 0) {
        for (const std::string& folder : folders) {
            // A folder that does not open has no say; if none opens, the kind stays NoDisk and the
            // default count applies.
            if (const std::unique_ptr<os::IFolder> open = fileSystem.OpenFolder(folder)) {
                diskKind_ = os::SlowerDisk(diskKind_, open->DiskKind());
            }
        }
        threads = ThreadsFor(diskKind_);
    }
    pool_ = std::make_shared<TWorkPool>(threads);
}
