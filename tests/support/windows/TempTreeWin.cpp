// The temporary trees of the tests on Windows: real folders and files made with the wide
// calls, access times set with SetFileTime, paths with backslashes.
#include "platform/os/windows/WinPath.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TempTree.h"

#include <atomic>
#include <stdexcept>

namespace test {

namespace {

// Only "/" is changed, so "a/b" becomes "a\b" and a path that already has backslashes passes
// through as it is. The callers rely on this to search for a single separator.
std::string Windows(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

// The message is built from the thread's last error, so call this straight after the Win32 call
// that failed. It never returns, and callers need no path after it.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + os::SystemMessage(GetLastError()));
}

// Works depth first, because RemoveDirectoryW takes only an empty folder. Results are ignored: the
// destructor runs this and must not throw, so whatever cannot be removed stays behind.
void RemoveAll(const std::wstring& path) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            // A read-only entry cannot be deleted, and Chmod may have made one.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link to a folder carries both attributes. It is not entered, or the contents of
            // its target would be deleted; the branch below removes just the link.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                RemoveAll(child);
            } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveDirectoryW(child.c_str());
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &data) != 0);
        // An open search handle would keep the folder itself from being removed below.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

std::string MakeTempDir(const std::string& parent) {
    std::string base = parent;
    if (base.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH, temp);
        base = os::BytesFromWide(std::wstring_view(temp, n));
    }
    base = Windows(base);
    // GetTempPathW ends its answer with a backslash, and a given parent may too; Root() must have
    // none.
    if (!base.empty() && base.back() == '\\') {
        base.pop_back();
    }
    // The process id keeps test programs running side by side apart, the counter the trees within
    // one: process 812 makes names ending ".812.0", then ".812.1". Later attempts step over
    // folders left by an earlier process with the same id.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = base + "\\dormavik-tree." + std::to_string(GetCurrentProcessId()) +
                                 "." + std::to_string(counter++);
        if (CreateDirectoryW(os::LongPath(path).c_str(), nullptr) != 0) {
            return path;
        }
        // Just a taken name is worth another number; other errors would come back each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            Fail("cannot make", path);
        }
    }
    Fail("cannot make a folder in", base);
}

} // namespace

std::int64_t UtcSeconds(long long year, int month, int day, int hour, int minute, int second) {
    // For 1970-01-02 01:00:00 this gives 1 day, and the function returns 86400 + 3600 = 90000.
    const long long days = vcl::DayNumberFromCivil(year, month, day) - 25569; // since 1970
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

TTempTree::TTempTree(const std::string& parent) : root_(MakeTempDir(parent)) {}

TTempTree::~TTempTree() {
    RemoveAll(os::LongPath(root_));
}

std::string TTempTree::Path(std::string_view relative) const {
    return relative.empty() ? root_ : root_ + "\\" + Windows(relative);
}

void TTempTree::MakeParents(std::string_view relative) {
    const std::string path = Windows(relative);
    // Makes the folder before each separator, outermost first: "a/b/c.txt" makes "a", then "a\b",
    // and leaves the last name to the caller. Results are ignored since the folders often exist
    // already; a real failure shows when the caller creates its own entry.
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
        CreateDirectoryW(os::LongPath(Path(path.substr(0, at))).c_str(), nullptr);
    }
}

void TTempTree::Folder(std::string_view relative) {
    MakeParents(relative);
    if (CreateDirectoryW(os::LongPath(Path(relative)).c_str(), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        Fail("cannot make", Path(relative));
    }
}

void TTempTree::File(std::string_view relative, std::string_view content) {
    MakeParents(relative);
    // CREATE_ALWAYS empties a file that exists, so a second call replaces the content.
    const os::TUniqueHandle file(CreateFileW(os::LongPath(Path(relative)).c_str(), GENERIC_WRITE, 0,
                                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
    DWORD written = 0;
    if (!file || WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written,
                           nullptr) == 0) {
        Fail("cannot write", Path(relative));
    }
}

void TTempTree::Link(std::string_view relative, const std::string& target) {
    MakeParents(relative);
    // Windows fixes at creation whether a link is to a file or a folder, so the target is looked
    // up first. A target that does not exist yet gets a file link.
    const DWORD attributes = GetFileAttributesW(os::WideFromBytes(target).c_str());
    const DWORD flags =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
            ? SYMBOLIC_LINK_FLAG_DIRECTORY
            : 0;
    const std::wstring link = os::LongPath(Path(relative));
    if (CreateSymbolicLinkW(link.c_str(), os::WideFromBytes(target).c_str(), flags) == 0) {
        Fail("cannot link", Path(relative));
    }
    // Wine 8 answers success and makes nothing.
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        throw std::runtime_error("no link was made at " + Path(relative));
    }
}

void TTempTree::Fifo(std::string_view relative) {
    throw std::runtime_error("no named pipes in a Windows folder: " + Path(relative));
}

void TTempTree::SetAccessTime(std::string_view relative, std::int64_t seconds,
                              std::int64_t nanoseconds) {
    // Backup semantics let this open folders as well as files, and the right to write attributes
    // is all SetFileTime needs.
    const os::TUniqueHandle file(
        CreateFileW(os::LongPath(Path(relative)).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // A FILETIME counts 100 ns steps from 1601, hence the shift of 11,644,473,600 seconds from
    // 1970. For 1 second and 250 ns the result is 116,444,736,010,000,002; the remaining 50 ns are
    // dropped.
    const std::uint64_t ticks =
        static_cast<std::uint64_t>((seconds + 11'644'473'600LL) * 10'000'000LL + nanoseconds / 100);
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    // The null arguments leave the creation and modification times alone.
    if (!file || SetFileTime(file.Get(), nullptr, &time, nullptr) == 0) {
        Fail("cannot set the access time of", Path(relative));
    }
}

void TTempTree::SparseFile(std::string_view relative, std::uint64_t size) {
    // Makes the parents and an empty file, which the open below needs because it uses
    // OPEN_EXISTING.
    File(relative);
    const os::TUniqueHandle file(CreateFileW(os::LongPath(Path(relative)).c_str(), GENERIC_WRITE, 0,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!file || SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(file.Get()) == 0) {
        Fail("cannot size", Path(relative));
    }
}

// The owner's write bit is the read-only attribute; nothing else of a mode maps.
void TTempTree::Chmod(std::string_view relative, unsigned mode) {
    const std::wstring path = os::LongPath(Path(relative));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Mode 0644 has the 0200 bit and clears the attribute; 0444 lacks it and sets it. If the
    // lookup failed, this value is never applied, as the check below stops first.
    const DWORD wanted = (mode & 0200) != 0 ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}
                                            : attributes | FILE_ATTRIBUTE_READONLY;
    if (attributes == INVALID_FILE_ATTRIBUTES || SetFileAttributesW(path.c_str(), wanted) == 0) {
        Fail("cannot change", Path(relative));
    }
}

std::string TTempTree::DeepTree(int levels, std::int64_t accessSeconds, std::string_view content) {
    std::string relative;
    std::string deepest;
    for (int level = 0; level < levels; ++level) {
        // Letters repeat after 26 levels. The relative path grows to 200, 401, then 602
        // characters, past MAX_PATH from the second level on, so each call goes through LongPath.
        relative += (level > 0 ? "\\" : "") + std::string(200, static_cast<char>('a' + level % 26));
        Folder(relative);
        const std::string file = relative + "\\file" + std::to_string(level);
        File(file, content);
        // Set after the content is written, since writing could move the access time. With no
        // levels the loop is skipped and the result is empty.
        SetAccessTime(file, accessSeconds);
        deepest = Path(file);
    }
    return deepest;
}

// Mounted() stays false and Dir() empty; Error() holds the reason.
TTmpfsMount::TTmpfsMount() : error_("Windows mounts no tmpfs") {}
TTmpfsMount::~TTmpfsMount() = default;

// Empty makes REQUIRE_BTRFS skip the test.
std::string BtrfsDir() {
    return {};
}
std::string Ext4Dir() {
    return {};
}
std::vector<std::string> FarTimeVolumes(const TTmpfsMount&) {
    return {};
}

} // namespace test
