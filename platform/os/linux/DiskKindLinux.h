// The disk kind of an open folder, through the kernel's block device folders.
#pragma once

#include "platform/os/DiskKind.h"

#include <string_view>

namespace os {

// As DiskKindOf, for the open folder `fd`.
TDiskKind DiskKindOfFolder(int fd);

// The kind a block device's folder under /sys/devices tells by itself (no parts, no
// backing file): `resolvedPath` is that folder's real path, `rotational` its
// queue/rotational, `vendor` and `model` those of its device (empty where none).
TDiskKind KindFromBlockFacts(std::string_view resolvedPath, std::string_view rotational,
                             std::string_view vendor, std::string_view model);

} // namespace os
