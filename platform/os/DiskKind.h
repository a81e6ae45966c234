// What kind of disk a folder lies on, for the number of threads that read it at once.
#pragma once

#include <string>

namespace os {

enum class TDiskKind {
    NoDisk,   // no block device behind it (tmpfs, a network share) or none found
    Solid,    // a disk that does not rotate
    Virtual,  // a hypervisor's virtual disk, whatever it says about rotating
    Rotating, // a real rotating disk, where parallel reads add seeks
};

// "no disk", "solid-state disk", "virtual disk", "rotating disk".
const char* DiskKindName(TDiskKind kind);

// Of two disks a survey reads, the one that needs more care: a rotating one over the rest.
TDiskKind SlowerDisk(TDiskKind a, TDiskKind b);

// The disk of the folder at `path`: a partition answers for its disk, a loop device for
// the disk of its backing file, a mapped, RAID or multi-device volume for its parts (one
// rotating part makes it rotating). NoDisk when the path cannot be examined.
TDiskKind DiskKindOf(const std::string& path);

} // namespace os
