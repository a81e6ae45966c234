// Tells once per mount that a folder's mount records no access times.
#pragma once

#include <optional>
#include <set>
#include <string>

// On a mount that does not record reads (noatime), "not accessed" means "not written":
// the window says so in a box, the command line in a note, each once per mount.
class TMountNotices {
public:
    // The mount point of the mount holding `folder` when it records no access times and
    // has not been named before by this object; else nothing.
    std::optional<std::string> NoAccessTimesFirstSeen(const std::string& folder);

private:
    std::set<std::string> told_;
};
