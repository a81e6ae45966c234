// The volume a folder lies on, on Windows: its root and file system from the volume calls,
// and whether NTFS records access times from NtfsDisableLastAccessUpdate under
// HKLM\SYSTEM\CurrentControlSet\Control\FileSystem. Since Windows 10 1803 the value may
// carry 0x80000000 ("managed by the system"); its lowest bit says disabled either way.
#include "platform/os/MountFlags.h"
#include "platform/os/windows/WinPath.h"

namespace os {

namespace {

bool NtfsRecordsAccessTimes() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                     L"NtfsDisableLastAccessUpdate", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // No value: the system's default, which records them.
    return status != ERROR_SUCCESS || (value & 1) == 0;
}

} // namespace

std::optional<TMountFlags> MountFlagsOf(const std::string& path) {
    const std::wstring wide = LongPath(path);
    wchar_t root[MAX_PATH + 1] = {};
    if (wide.empty() || GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetVolumePathNameW(wide.c_str(), root, MAX_PATH) == 0) {
        return std::nullopt;
    }
    wchar_t type[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, type, MAX_PATH) == 0) {
        return std::nullopt;
    }
    std::wstring_view rootView(root);
    if (rootView.rfind(L"\\\\?\\", 0) == 0) {
        rootView.remove_prefix(4);
    }
    TMountFlags flags;
    flags.MountPoint = BytesFromWide(rootView);
    flags.Type = BytesFromWide(type);
    // The setting is NTFS's; other file systems record access times as they always do.
    flags.RecordsAccessTimes = flags.Type != "NTFS" || NtfsRecordsAccessTimes();
    return flags;
}

} // namespace os
