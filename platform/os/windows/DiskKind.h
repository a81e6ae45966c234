// Whether a volume lies on a disk where parallel reads only add seeks.
#pragma once

#include "platform/os/DiskKind.h"

#include <string>

namespace os {

// The volume that holds `path` (a \\?\ path) incurs a seek penalty, as its storage device
// reports it (IOCTL_STORAGE_QUERY_PROPERTY). A volume that does not say, a network share or
// a drive of Wine's among them, counts as one without, so it is read in parallel.
bool VolumeHasSeekPenalty(const std::wstring& path);

// Rotating where the volume incurs a seek penalty, else solid.
TDiskKind DiskKindOfVolume(const std::wstring& path);

} // namespace os
