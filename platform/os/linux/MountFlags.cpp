/*
 * Finds the mount that holds a path and tells whether it records access times. MountFlagsOf
 * resolves the path and passes it with the kernel's mount table to ParseMountInfo, which splits
 * each line into fields and keeps the deepest mount point containing the path. The access time
 * flag comes from statvfs, not from the table.
 */
#include "platform/os/MountFlags.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/statvfs.h>
#include <vector>

namespace os {

namespace {

// The kernel writes blanks, tabs, newlines and backslashes in mountinfo fields as \ooo.
std::string Unescape(std::string_view field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits
        // after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        // Runs of blanks yield no empty fields. The views point into the caller's text and must
        // not outlive it.
        if (end > at) {
            fields.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return fields;
}

// `mountPoint` is `path` or one of its folders.
bool Holds(std::string_view mountPoint, std::string_view path) {
    // The general test below would look for a second "/" after the root and so reject "/home".
    if (mountPoint == "/") {
        return !path.empty() && path.front() == '/';
    }
    // The character after the prefix must be a slash: "/mnt" holds "/mnt/a" but not "/mnt2".
    return path.substr(0, mountPoint.size()) == mountPoint &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

} // namespace

std::optional<TMountFlags> ParseMountInfo(std::string_view mountInfo,
                                          std::string_view canonicalPath) {
    std::optional<TMountFlags> best;
    std::size_t at = 0;
    while (at < mountInfo.size()) {
        const std::size_t end = std::min(mountInfo.find('\n', at), mountInfo.size());
        const std::vector<std::string_view> fields = Fields(mountInfo.substr(at, end - at));
        at = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super
        if (fields.size() < 5) {
            continue;
        }
        std::string point = Unescape(fields[4]);
        // Both candidates are prefixes of one path, so the longer is the deeper. On equal length
        // the later line wins, because a later mount on the same point covers the earlier one.
        if (!Holds(point, canonicalPath) || (best && point.size() < best->MountPoint.size())) {
            continue;
        }
        std::string type;
        // The number of optional fields varies, so the type is found by the "-" before it; without
        // one it stays empty.
        for (std::size_t i = 6; i + 1 < fields.size(); ++i) {
            if (fields[i] == "-") {
                type = Unescape(fields[i + 1]);
                break;
            }
        }
        best = TMountFlags{std::move(point), std::move(type), true};
    }
    return best;
}

std::optional<TMountFlags> MountFlagsOf(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return std::nullopt;
    }
    // realpath allocates the result with malloc when given no buffer, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return std::nullopt;
    }
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<TMountFlags> mount = ParseMountInfo(text, real.get());
    // With no matching line, or an unreadable table, the resolved path itself stands in as mount
    // point, with an empty type.
    if (!mount) {
        mount = TMountFlags{real.get(), {}, true};
    }
    mount->RecordsAccessTimes = (vfs.f_flag & ST_NOATIME) == 0;
    return mount;
}

} // namespace os
