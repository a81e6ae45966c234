// The mount a folder lies on, and whether it records when files are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

struct TMountFlags {
    std::string MountPoint; // bytes, as the kernel lists them
    std::string Type;       // "ext4", "btrfs", ...
    // False when the mount does not update access times (mounted noatime): an access
    // time there is the time the file was last written or created.
    bool RecordsAccessTimes = true;
};

// The mount point of the mount holding `canonicalPath` (an absolute path without links
// or "." parts), from the text of /proc/self/mountinfo: the longest mount point that is
// the path or one of its folders; of equal ones the last, which covers the others.
// Nothing when no line names such a mount.
std::optional<TMountFlags> ParseMountInfo(std::string_view mountInfo,
                                          std::string_view canonicalPath);

// The mount that holds `path`: its flags from statvfs, its mount point and type from the
// process's mount table. Nothing when the path cannot be examined.
std::optional<TMountFlags> MountFlagsOf(const std::string& path);

} // namespace os
