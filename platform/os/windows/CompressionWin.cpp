// The compression request on Windows: NTFS's own, FSCTL_SET_COMPRESSION with the default
// format, on a handle opened for reading and writing data that still lets others read and
// write the file, opened on the link itself rather than its target, and checked to be the
// file (volume serial and file index) the search saw.
#include "platform/os/Compression.h"
#include "platform/os/windows/WinPath.h"

#include <winioctl.h>

namespace os {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which the lean headers leave out.
constexpr DWORD kDiskQuotaExceeded = 1295;

TCompressResult Refused(TCompressRefusal refusal, DWORD error = 0) {
    return {refusal, static_cast<int>(error)};
}

// What an error of open or of a request says about the file.
constexpr TErrorRefusal kErrorRefusals[] = {
    {ERROR_FILE_NOT_FOUND, TCompressRefusal::crMissing},
    {ERROR_PATH_NOT_FOUND, TCompressRefusal::crMissing},
    {ERROR_INVALID_NAME, TCompressRefusal::crMissing},
    {ERROR_ACCESS_DENIED, TCompressRefusal::crNotPermitted},
    {ERROR_WRITE_PROTECT, TCompressRefusal::crReadOnlyVolume},
    {ERROR_DISK_FULL, TCompressRefusal::crVolumeFull},
    {ERROR_HANDLE_DISK_FULL, TCompressRefusal::crVolumeFull},
    {kDiskQuotaExceeded, TCompressRefusal::crQuota},
};

TCompressResult FromError(DWORD error) {
    return RefusalOfError(static_cast<int>(error), kErrorRefusals);
}

// The volume's root ("C:\"), its serial number and flags, or false.
struct VolumeFacts {
    std::wstring Root;
    DWORD Serial = 0;
    DWORD Flags = 0;
};

bool ReadVolume(const std::wstring& path, VolumeFacts& facts) {
    wchar_t root[MAX_PATH + 1] = {};
    if (GetVolumePathNameW(path.c_str(), root, MAX_PATH) == 0) {
        return false;
    }
    facts.Root = root;
    return GetVolumeInformationW(root, nullptr, 0, &facts.Serial, nullptr, &facts.Flags, nullptr,
                                 0) != 0;
}

// What the attributes alone rule out.
TCompressResult FromAttributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Refused(TCompressRefusal::crLink);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Refused(TCompressRefusal::crNotRegular);
    }
    if ((attributes & FILE_ATTRIBUTE_ENCRYPTED) != 0) {
        return Refused(TCompressRefusal::crEncrypted);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Refused(TCompressRefusal::crReadOnlyFile);
    }
    return {};
}

struct Opened {
    TCompressResult Result;
    TUniqueHandle Handle;
};

// The file opened as the request needs, once every check has passed on the handle itself.
TFileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& data) {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    UnixTimeFromFileTime(data.ftLastWriteTime, seconds, nanoseconds);
    const std::int64_t written = seconds * 1'000'000'000 + nanoseconds;
    // The file information has no change time of its own; the write time stands for both.
    return TFileStamp{FileIdOf(data),
                      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                      written, written};
}

Opened OpenChecked(const std::string& path, const TFileId* expected, TFileStamp& stamp) {
    Opened opened;
    const std::wstring wide = LongPath(path);
    if (wide.empty()) {
        opened.Result = Refused(TCompressRefusal::crMissing, ERROR_INVALID_NAME);
        return opened;
    }
    // Before the open: a read-only or encrypted file would fail it with a bare "access
    // denied", and a link is never opened for writing.
    WIN32_FILE_ATTRIBUTE_DATA before{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &before) == 0) {
        opened.Result = FromError(GetLastError());
        return opened;
    }
    if (opened.Result = FromAttributes(before.dwFileAttributes); !opened.Result.Ok()) {
        return opened;
    }
    VolumeFacts volume;
    if (!ReadVolume(wide, volume)) {
        opened.Result = FromError(GetLastError());
        return opened;
    }
    if ((volume.Flags & FILE_READ_ONLY_VOLUME) != 0) {
        opened.Result = Refused(TCompressRefusal::crReadOnlyVolume);
        return opened;
    }
    // Full sharing but delete: others go on reading and writing while NTFS compresses.
    opened.Handle.Reset(CreateFileW(wide.c_str(),
                                    FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.Handle) {
        opened.Result = FromError(GetLastError());
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (GetFileInformationByHandle(opened.Handle.Get(), &data) == 0) {
        opened.Result = FromError(GetLastError());
        opened.Handle.Reset();
        return opened;
    }
    stamp = StampOf(data);
    if (expected != nullptr && FileIdOf(data) != *expected) {
        opened.Result = Refused(TCompressRefusal::crReplaced);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        // Not GetFileType: under Wine it reads the file, and a check changes nothing.
        opened.Result = Refused(TCompressRefusal::crNotRegular);
    } else {
        // The handle's own attributes: the file may have changed since the first look.
        opened.Result = FromAttributes(data.dwFileAttributes);
    }
    if (!opened.Result.Ok()) {
        opened.Handle.Reset();
    }
    return opened;
}

} // namespace

std::string PlatformRefusalText(const TCompressResult& result) {
    switch (result.Refusal) {
    case TCompressRefusal::crShared:
        return "It shares its data with another file; compressing it would take more space.";
    case TCompressRefusal::crNotBtrfs:
        if (result.Error != 0) {
            return "The volume does not compress files: " +
                   SystemMessage(static_cast<DWORD>(result.Error)) + ".";
        }
        return "The volume does not compress files.";
    case TCompressRefusal::crReadOnlyVolume:
        return "It lies on a read-only volume.";
    case TCompressRefusal::crEncrypted:
        return "It is encrypted; NTFS does not compress encrypted files.";
    default:
        return {};
    }
}

TCompressResult CheckCompressible(const std::string& path, const TFileId* expected,
                                  TRewriteKind /*kind*/, TFileStamp& stamp) {
    return OpenChecked(path, expected, stamp).Result;
}

TCompressResult RewriteFile(const std::string& path, const TFileId* expected, TRewriteKind kind,
                            const TRewriteGate& gate, std::unique_ptr<IRewriteTail>* tail) {
    // The request below returns once NTFS has rewritten the file: nothing is left to wait for.
    if (tail != nullptr) {
        tail->reset();
    }
    TFileStamp stamp;
    Opened opened = OpenChecked(path, expected, stamp);
    if (!opened.Result.Ok()) {
        return opened.Result;
    }
    // NTFS rewrites the whole file in one request: the gate sees it as one piece.
    if (gate) {
        if (const TCompressResult admitted = gate(stamp.Size); !admitted.Ok()) {
            return admitted;
        }
    }
    USHORT format =
        kind == TRewriteKind::rkCompress ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
    DWORD returned = 0;
    if (DeviceIoControl(opened.Handle.Get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr,
                        0, &returned, nullptr) == 0) {
        return FromError(GetLastError());
    }
    return {};
}

bool ReadHeldData(const std::string& path, const TFileId& expected, THeldData& held,
                  TFileStamp& stamp) {
    const std::wstring wide = LongPath(path);
    const TUniqueHandle file(CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION data{};
    if (!file || GetFileInformationByHandle(file.Get(), &data) == 0 || FileIdOf(data) != expected) {
        return false;
    }
    stamp = StampOf(data);
    // NTFS keeps one state for the whole file: its data is held compressed or it is not.
    held = {};
    if (stamp.Size > 0) {
        held.DataBytes = stamp.Size;
        held.EncodedBytes =
            (data.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0 ? stamp.Size : 0;
    }
    return true;
}

bool SyncFileSystem(const std::string& folder) {
    // FSCTL_SET_COMPRESSION has compressed the data before it returns, and the sizes and
    // free space below already count it; flushing a whole volume needs an administrator.
    return !LongPath(folder).empty();
}

bool ReadFreeBytes(const std::string& path, std::uint64_t& bytes) {
    const std::wstring wide = LongPath(path);
    ULARGE_INTEGER available{};
    if (wide.empty() || GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr) == 0) {
        return false;
    }
    bytes = available.QuadPart;
    return true;
}

bool ReadVolumeSpace(const std::string& path, TVolumeSpace& space) {
    const std::wstring wide = LongPath(path);
    VolumeFacts volume;
    if (wide.empty() || !ReadVolume(wide, volume)) {
        return false;
    }
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (GetDiskFreeSpaceExW(volume.Root.c_str(), &available, &total, nullptr) == 0) {
        return false;
    }
    std::wstring_view root(volume.Root);
    if (root.rfind(L"\\\\?\\", 0) == 0) {
        root.remove_prefix(4);
    }
    space.MountPoint = BytesFromWide(root);
    space.MountId = volume.Serial;
    space.FreeBytes = available.QuadPart;
    space.SizeBytes = total.QuadPart;
    return true;
}

} // namespace os
