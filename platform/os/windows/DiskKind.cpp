/*
 * Finds out whether seeks cost time on the disk under a path, and calls that disk rotating or
 * solid. The path is cut to its volume's root, the root to a drive letter, and that drive's device
 * is queried. A step that fails answers false, so an unknown disk counts as solid.
 */
#include "platform/os/windows/DiskKind.h"

#include "platform/os/windows/WinPath.h"

#include <winioctl.h>

namespace os {

bool VolumeHasSeekPenalty(const std::wstring& path) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (GetVolumePathNameW(path.c_str(), volume, MAX_PATH) == 0) {
        return false;
    }
    std::wstring device(volume);
    if (device.rfind(L"\\\\?\\", 0) == 0) {
        device = device.substr(4);
    }
    // "C:\" is asked as the device "\\.\C:"; no access is needed to query it.
    if (device.size() < 2 || device[1] != L':') {
        return false;
    }
    device = L"\\\\.\\" + device.substr(0, 2);
    const TUniqueHandle handle(CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle) {
        return false;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DWORD returned = 0;
    if (DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty,
                        sizeof penalty, &returned, nullptr) == 0 ||
        returned < sizeof penalty) {
        return false;
    }
    return penalty.IncursSeekPenalty != FALSE;
}

TDiskKind DiskKindOfVolume(const std::wstring& path) {
    return VolumeHasSeekPenalty(path) ? TDiskKind::Rotating : TDiskKind::Solid;
}

TDiskKind DiskKindOf(const std::string& path) {
    return DiskKindOfVolume(LongPath(path));
}

} // namespace os
