// How much physical memory the machine has and how much of it is in use, from the
// kernel's /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

struct TMemoryStatus {
    std::uint64_t TotalPhys = 0; // bytes
    std::uint64_t AvailPhys = 0; // bytes that can be had without swapping
    unsigned MemoryLoad = 0;     // percent of physical memory in use, 0 to 100
};

// Parses the text of /proc/meminfo: MemTotal, and MemAvailable (on kernels before 3.14,
// which lack it, MemFree + Buffers + Cached). The load is
// round(100 * (total - available) / total). Nothing when MemTotal is missing or zero.
std::optional<TMemoryStatus> ParseMemInfo(std::string_view text);

// Reads and parses the file (by default the kernel's).
std::optional<TMemoryStatus> GlobalMemoryStatus(const std::string& path = "/proc/meminfo");

} // namespace os
