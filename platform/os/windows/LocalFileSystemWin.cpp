// The file system of this machine on Windows: folders enumerated with FindFirstFileExW,
// files looked at through a handle that shares everything (reading only attributes, so no
// access time changes and no other program is kept out), every path in the \\?\ form.
#include "platform/os/Compression.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/os/windows/DiskKind.h"
#include "platform/os/windows/WinPath.h"

namespace os {

const char PathDelimiter = '\\';

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attribute bits the survey knows, as Windows gives them (the values are the same).
constexpr DWORD kKnownBits = faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory |
                             faArchive | faCompressed | FILE_ATTRIBUTE_REPARSE_POINT;

// A handle on `path` for its information only; a link is followed to its target.
TUniqueHandle OpenForInformation(const std::wstring& path, bool folder) {
    return TUniqueHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0,
                                     nullptr));
}

bool ReadInformation(const std::wstring& path, TFileInformation& info) {
    const TUniqueHandle file = OpenForInformation(path, false);
    BY_HANDLE_FILE_INFORMATION data{};
    // No GetFileType: under Wine it reads the file, which moves its access time.
    if (!file || GetFileInformationByHandle(file.Get(), &data) == 0 ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    UnixTimeFromFileTime(data.ftLastAccessTime, info.LastAccessSeconds, info.LastAccessNanoseconds);
    info.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.Compressed = (data.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0;
    info.Id = FileIdOf(data);
    // NTFS's compressed attribute says how the data is held: there are no extents to ask.
    info.VolumeKnown = true;
    info.OnBtrfs = false;
    info.HeldKnown = false;
    info.HeldCompressed = false;
    return true;
}

// The reparse tags of links: a symbolic link, and a junction or a volume's mount point.
constexpr DWORD kSymbolicLinkTag = 0xA000000C;
constexpr DWORD kMountPointTag = 0xA0000003;

// The link bit, from the tag the enumeration gives a reparse point. Other reparse points
// (deduplicated, cloud or system-compressed files) hold their own data: no links. Windows
// never tags one 0; Wine marks a Unix link to a folder so, with no tag.
DWORD LinkBit(const WIN32_FIND_DATAW& data) {
    const DWORD tag = data.dwReserved0;
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      (tag == kSymbolicLinkTag || tag == kMountPointTag || tag == 0);
    return link ? faSymLink : 0;
}

// The path to open for a folder: no closing backslash, which a file would refuse with
// "invalid name" rather than say it is no folder, but for a drive's root ("C:\"), whose
// name without it is the volume itself.
std::wstring FolderToOpen(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' &&
           path[path.size() - 2] != L'\\') {
        path.pop_back();
    }
    return path;
}

class WinFolder final : public IFolder {
public:
    // nullptr when `path` is no folder this process may read, with the reason as the
    // thread's last error: the system's own, or ERROR_DIRECTORY for a file.
    static std::unique_ptr<IFolder> Open(std::wstring path) {
        if (path.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
        TUniqueHandle handle = OpenForInformation(FolderToOpen(path), true);
        if (!handle) {
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION data{};
        DWORD error = ERROR_SUCCESS;
        if (GetFileInformationByHandle(handle.Get(), &data) == 0) {
            error = GetLastError();
        } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = ERROR_DIRECTORY;
        }
        if (error != ERROR_SUCCESS) {
            handle.Reset();
            SetLastError(error);
            return nullptr;
        }
        if (path.back() != L'\\') {
            path.push_back(L'\\');
        }
        return std::unique_ptr<IFolder>(
            new WinFolder(std::move(path), std::move(handle), FileIdOf(data)));
    }

    TFileId Id() const override { return id_; }

    bool ReadEntries(TFolderEntries& entries, TEntryDetail detail) override {
        entries.Clear();
        WIN32_FIND_DATAW data{};
        const std::wstring pattern = path_ + L'*';
        HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            // A drive's root has no "." and "..": empty is no failure there.
            return GetLastError() == ERROR_FILE_NOT_FOUND;
        }
        const DWORD kindBits = faDirectory | faHidden | faSysFile | faVolumeID;
        const DWORD wanted = detail == TEntryDetail::Full ? kKnownBits : kindBits;
        do {
            entries.Add(BytesFromWide(data.cFileName),
                        (data.dwFileAttributes & wanted) | LinkBit(data));
        } while (FindNextFileW(find, &data) != 0);
        const DWORD error = GetLastError();
        FindClose(find);
        if (error != ERROR_NO_MORE_FILES) {
            entries.Clear();
            SetLastError(error);
            return false;
        }
        return true;
    }

    bool FileInformation(std::string_view name, TFileInformation& info) override {
        return ValidName(name) && ReadInformation(path_ + WideFromBytes(name), info);
    }

    std::unique_ptr<IFolder> OpenFolder(std::string_view name) override {
        return ValidName(name) ? Open(path_ + WideFromBytes(name)) : nullptr;
    }

    bool HeldCompressed(std::string_view, const TFileInformation& info) override {
        return info.Compressed;
    }

    // No pseudo file systems are mounted into a Windows folder tree.
    bool System() const override { return false; }

    TDiskKind DiskKind() const override { return DiskKindOfVolume(path_); }

private:
    WinFolder(std::wstring path, TUniqueHandle handle, TFileId id)
        : path_(std::move(path)), handle_(std::move(handle)), id_(id) {}

    static bool ValidName(std::string_view name) {
        return !name.empty() && name != "." && name != ".." &&
               name.find_first_of("\\/") == std::string_view::npos;
    }

    std::wstring path_; // \\?\ form, with a closing backslash
    TUniqueHandle handle_;
    TFileId id_;
};

} // namespace

std::unique_ptr<IFolder> TLocalFileSystem::OpenFolder(const std::string& path) {
    return WinFolder::Open(LongPath(path));
}

bool TLocalFileSystem::FileInformation(const std::string& path, TFileInformation& info) {
    const std::wstring wide = LongPath(path);
    return !wide.empty() && ReadInformation(wide, info);
}

bool TLocalFileSystem::HeldCompressed(const std::string&, const TFileInformation& info) {
    return info.Compressed;
}

} // namespace os
