// Paths longer than the system's limit, opened one folder at a time.
#pragma once

#include "platform/os/UniqueFd.h"

#include <string>

namespace os {

// The folder that holds the last part of `path`, opened (O_PATH) by going down the path a
// folder at a time with openat, so that no length limit applies; `name` gets the last
// part. Links on the way are followed as path lookup would. An invalid descriptor when a
// folder on the way cannot be opened or `path` ends with "/".
TUniqueFd OpenContainingFolder(const std::string& path, std::string& name);

// open(path, flags), for a path of any length: a short one is opened directly, a long one
// relative to its folder as above. `flags` as for open; O_CLOEXEC is always added.
TUniqueFd OpenLongPath(const std::string& path, int flags);

} // namespace os
