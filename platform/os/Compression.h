// The request to keep one file compressed.
#pragma once

#include <string>

namespace os {

// Marks the regular file at `path` for compression and compresses the data it already
// holds, then flushes it. Only btrfs does this: on every other file system the answer is
// false and the file is not touched (ext4 would accept the flag and never compress).
// Also false for a file that cannot be opened for reading and writing, whose owner may
// not write it (the read-only attribute), that is not a regular file, or that the file
// system refuses to compress (a nodatacow file). A link is followed to its target.
bool CompressFile(const std::string& path);

} // namespace os
