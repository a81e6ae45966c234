// Looks at a file the way the kernel keeps it, for checks on compression.
#pragma once

#include <optional>
#include <string>

namespace test {

// The inode flags (FS_IOC_GETFLAGS), or nothing when they cannot be read.
std::optional<int> InodeFlags(const std::string& path);
// Sets the inode flags; false on refusal.
bool SetInodeFlags(const std::string& path, int flags);

struct TExtentReport {
    int Extents = 0;
    int Encoded = 0; // extents the file system reports as encoded (compressed)
};
// Every data extent of the file (FIEMAP, data flushed first).
TExtentReport Extents(const std::string& path);

std::string ReadAll(const std::string& path);
// Flushes the file's data and metadata to disk.
void SyncFile(const std::string& path);
// Text that compresses well: `bytes` of numbered lines.
std::string CompressibleText(std::size_t bytes);

} // namespace test
