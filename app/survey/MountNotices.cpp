/*
 * Looks up a folder's mount and remembers by mount point which ones it has named, so another
 * folder there yields nothing.
 */
#include "app/survey/MountNotices.h"

#include "platform/os/MountFlags.h"

std::optional<std::string> TMountNotices::NoAccessTimesFirstSeen(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::optional<os::TMountFlags> mount = os::MountFlagsOf(folder);
    // The insert comes last, so a mount that records access times is not remembered.
    if (!mount || mount->RecordsAccessTimes || !told_.insert(mount->MountPoint).second) {
        return std::nullopt;
    }
    return mount->MountPoint;
}
