/*
 * Tells what kind of disk lies beneath a folder by following its device number into /sys, through
 * partitions, loop files and stacked devices, down to devices without parts. DiskKindOfFolder
 * tries the folder's own device number, then the members of a btrfs volume, then the mount's
 * source, and the first answer other than NoDisk wins. KindOfDevice and KindOfBlockFolder call
 * each other, so the depth they pass along has to grow at each level to end the recursion.
 */
#include "platform/os/linux/DiskKindLinux.h"

#include "platform/os/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/btrfs.h>
#include <linux/magic.h>
#include <memory>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <vector>

namespace os {

namespace {

constexpr int kMaxDepth = 8; // loop on loop on dm ...: enough, and no cycle runs away

// A missing or unreadable file gives an empty string, the same as an empty one. Trailing spaces
// are cut because the kernel may pad vendor and model texts.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
    // realpath allocates its result with malloc, so free has to release it. A failure becomes an
    // empty string, which KindOfBlockFolder answers with NoDisk.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives no names, so a device without a slaves folder counts as
    // having no parts.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(d);
    }
    return names;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

TDiskKind KindOfDevice(std::uint64_t device, int depth);

// `dir` is a block device's folder under /sys/devices.
TDiskKind KindOfBlockFolder(std::string dir, int depth) {
    if (dir.empty() || depth > kMaxDepth) {
        return TDiskKind::NoDisk;
    }
    // A partition's folder lies inside its disk's, and the queue and device facts belong to the
    // disk: ".../block/sda/sda1" becomes ".../block/sda".
    if (Exists(dir + "/partition")) {
        dir = dir.substr(0, dir.rfind('/'));
    }
    // Only a loop device with a file attached has this text. The search goes on with the device
    // that holds the backing file, one level deeper.
    const std::string backing = ReadLine(dir + "/loop/backing_file");
    if (!backing.empty()) {
        struct stat st {};
        return ::stat(backing.c_str(), &st) == 0 ? KindOfDevice(st.st_dev, depth + 1)
                                                 : TDiskKind::NoDisk;
    }
    const std::vector<std::string> parts = Names(dir + "/slaves");
    if (!parts.empty()) {
        TDiskKind kind = TDiskKind::NoDisk;
        for (const std::string& part : parts) {
            // The entries are links and must be resolved first: the partition step cuts the path
            // as text, and on "<dir>/slaves/sda1" it would end at the slaves folder instead of the
            // disk.
            kind =
                SlowerDisk(kind, KindOfBlockFolder(RealPath(dir + "/slaves/" + part), depth + 1));
        }
        return kind;
    }
    return KindFromBlockFacts(dir, ReadLine(dir + "/queue/rotational"),
                              ReadLine(dir + "/device/vendor"), ReadLine(dir + "/device/model"));
}

TDiskKind KindOfDevice(std::uint64_t device, int depth) {
    // Major 8 and minor 1 give "/sys/dev/block/8:1", a link to the device's folder. Without such a
    // link the path is empty and the result is NoDisk.
    const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    return KindOfBlockFolder(RealPath("/sys/dev/block/" + numbers), depth);
}

// A btrfs volume's own device number names no block device; its parts are listed under
// its file system id.
TDiskKind KindOfBtrfs(int fd, int depth) {
    btrfs_ioctl_fs_info_args info{};
    if (::ioctl(fd, BTRFS_IOC_FS_INFO, &info) != 0) {
        return TDiskKind::NoDisk;
    }
    // The 16 id bytes print as 32 hex digits and 4 dashes, so 37 characters with the terminator
    // fit. The text must match the folder name in /sys/fs/btrfs.
    char uuid[40];
    const unsigned char* b = info.fsid;
    std::snprintf(uuid, sizeof uuid,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    const std::string devices = std::string("/sys/fs/btrfs/") + uuid + "/devices";
    TDiskKind kind = TDiskKind::NoDisk;
    for (const std::string& part : Names(devices)) {
        kind = SlowerDisk(kind, KindOfBlockFolder(RealPath(devices + "/" + part), depth + 1));
    }
    return kind;
}

// The source of the mount with the device number `device`, when it is a /dev path.
std::string MountSource(std::uint64_t device) {
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        fields >> id >> parent >> numbers;
        // A varying number of optional fields precedes this separator, so type and source are
        // found from it and not by counting fields.
        const std::size_t dash = line.find(" - ");
        if (numbers != wanted || dash == std::string::npos) {
            continue;
        }
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        std::string source;
        tail >> type >> source;
        // The first matching mount decides. Its source may be a plain word such as "overlay", so
        // DiskKindOfFolder checks for "/dev/" itself.
        return source;
    }
    return {};
}

} // namespace

TDiskKind KindFromBlockFacts(std::string_view resolvedPath, std::string_view rotational,
                             std::string_view vendor, std::string_view model) {
    // A guest's disk says it rotates unless the hypervisor says otherwise, whatever lies
    // below it: the bus and the maker's name tell it is virtual.
    for (std::size_t at = 0; at < resolvedPath.size();) {
        // Whole path components are compared by their start. In
        // "/sys/devices/pci0000:00/virtio2/block/vda" the leading slash gives an empty part, which
        // matches nothing, and "virtio2" then decides. After the last component, end is the path's
        // size and the loop stops.
        const std::size_t end = std::min(resolvedPath.find('/', at), resolvedPath.size());
        const std::string_view part = resolvedPath.substr(at, end - at);
        if (StartsWith(part, "virtio") || StartsWith(part, "vbd-") || StartsWith(part, "VMBUS") ||
            StartsWith(part, "vmbus")) {
            return TDiskKind::Virtual;
        }
        at = end + 1;
    }
    constexpr std::array<std::string_view, 7> kVirtualVendors = {"QEMU", "VMware", "VBOX",   "Msft",
                                                                 "Xen",  "Google", "Red Hat"};
    for (const std::string_view maker : kVirtualVendors) {
        if (StartsWith(vendor, maker) || StartsWith(model, maker)) {
            return TDiskKind::Virtual;
        }
    }
    // Unlike the makers' names, this word may stand anywhere in the model.
    if (model.find("Virtual") != std::string_view::npos) {
        return TDiskKind::Virtual;
    }
    if (rotational == "1") {
        return TDiskKind::Rotating;
    }
    // An empty or unexpected text gives NoDisk, which lets DiskKindOfFolder try its next route.
    return rotational == "0" ? TDiskKind::Solid : TDiskKind::NoDisk;
}

TDiskKind DiskKindOfFolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return TDiskKind::NoDisk;
    }
    const TDiskKind kind = KindOfDevice(st.st_dev, 0);
    if (kind != TDiskKind::NoDisk) {
        return kind;
    }
    // No block device of that number (btrfs and overlay hand out their own).
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC) {
        const TDiskKind parts = KindOfBtrfs(fd, 0);
        if (parts != TDiskKind::NoDisk) {
            return parts;
        }
    }
    const std::string source = MountSource(st.st_dev);
    struct stat dev {};
    // The source must be a block device node, whose st_rdev is the device it stands for, while
    // st_dev is where the node itself lies. A number equal to the folder's own was already tried
    // above without an answer.
    if (!StartsWith(source, "/dev/") || ::stat(source.c_str(), &dev) != 0 ||
        !S_ISBLK(dev.st_mode) || dev.st_rdev == st.st_dev) {
        return TDiskKind::NoDisk;
    }
    return KindOfDevice(dev.st_rdev, 1);
}

TDiskKind DiskKindOf(const std::string& path) {
    // O_DIRECTORY makes the open fail for anything but a folder, and that failure is reported as
    // NoDisk.
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    return fd ? DiskKindOfFolder(fd.Get()) : TDiskKind::NoDisk;
}

} // namespace os
