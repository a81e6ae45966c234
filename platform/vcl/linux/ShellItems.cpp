/*
 * Presents the Linux file system as a shell namespace: it turns CSIDL numbers into locations,
 * identifiers back into paths, and lists what lies under the desktop and under "Computer". The
 * directories come from the ShellFolders functions and are made into TShellLocation values by
 * FolderLocation, in most cases after IsDirectory has confirmed them. Desktop and Volumes are
 * virtual items with an empty path; only the Folder kind leads to a place on disk.
 */
#include "platform/vcl/ShellItems.h"

#include "platform/vcl/ShellFolders.h"

#include <QFile>
#include <optional>
#include <sys/stat.h>

namespace vcl {

// --- Special folders and paths ----------------------------------------------------------

namespace {

// stat follows symbolic links, so a link to a directory counts as one. An empty path, the "not
// found" answer of the directory lookups, gives false.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Shows the last path component, "/home/u/Music" as "Music". The root has none and gets a fixed
// name. A trailing slash would leave an empty name, so FolderLocation strips it first.
QString FolderDisplayName(const std::string& path) {
    if (path == "/") {
        return QStringLiteral("File System");
    }
    const auto slash = path.rfind('/');
    return QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

TShellLocation FolderLocation(std::string path, int image = siFolder, QString name = {}) {
    path = WithoutTrailingSlash(std::move(path));
    // The name has to be derived before path is moved into the result below.
    if (name.isEmpty()) {
        name = FolderDisplayName(path);
    }
    return {TShellItemKind::Folder, std::move(path), std::move(name), image};
}

TShellLocation VolumesLocation() {
    return {TShellItemKind::Volumes, {}, QStringLiteral("Computer"), siComputer};
}

// A folder that is missing, or is not a directory, gives no location at all; through
// SpecialLocation that becomes E_FAIL for the caller.
std::optional<TShellLocation> ExistingFolder(const std::string& path, int image = siFolder,
                                             QString name = {}) {
    if (!IsDirectory(path)) {
        return std::nullopt;
    }
    return FolderLocation(path, image, std::move(name));
}

std::optional<TShellLocation> SpecialLocation(int csidl) {
    const std::string home = HomeDir();
    switch (csidl) {
    // This is the virtual top of the namespace and needs no directory; CSIDL_DESKTOPDIRECTORY
    // below is the real folder on disk and fails if that is absent.
    case CSIDL_DESKTOP:
        return DesktopLocation();
    case CSIDL_DRIVES:
        return VolumesLocation();
    case CSIDL_PROFILE:
        return ExistingFolder(home, siHome, QStringLiteral("Home"));
    case CSIDL_PERSONAL:
        return ExistingFolder(XdgUserDir("DOCUMENTS"));
    case CSIDL_DESKTOPDIRECTORY:
        return ExistingFolder(XdgUserDir("DESKTOP"), siDesktop);
    case CSIDL_TEMPLATES:
        return ExistingFolder(XdgUserDir("TEMPLATES"));
    case CSIDL_MYMUSIC:
        return ExistingFolder(XdgUserDir("MUSIC"));
    case CSIDL_MYVIDEO:
        return ExistingFolder(XdgUserDir("VIDEOS"));
    case CSIDL_MYPICTURES:
        return ExistingFolder(XdgUserDir("PICTURES"));
    case CSIDL_BITBUCKET:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/Trash/files", siTrash,
                              QStringLiteral("Trash"));
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/applications");
    case CSIDL_STARTUP:
        return ExistingFolder(XdgBaseDir("XDG_CONFIG_HOME", ".config") + "/autostart");
    case CSIDL_FONTS:
        return ExistingFolder(XdgBaseDir("XDG_DATA_HOME", ".local/share") + "/fonts");
    default:
        // Control panel, printers, favourites, recent, send-to, network: no counterpart.
        return std::nullopt;
    }
}

} // namespace

// Once ppidl itself has passed the check, it is set to nullptr before the lookup, so a failed call
// never leaves an old pointer in it. The owner window plays no part.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PItemIDList* ppidl) {
    (void)owner;
    if (ppidl == nullptr) {
        return E_INVALIDARG;
    }
    *ppidl = nullptr;
    std::optional<TShellLocation> location = SpecialLocation(csidl);
    if (!location) {
        return E_FAIL;
    }
    *ppidl = ILCreate(location->Kind, std::move(location->Path), std::move(location->Name),
                      location->Image);
    return S_OK;
}

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QChar ShellPathSeparator() {
    return u'/';
}

// Succeeds only for a Folder item with a path. The output is cleared first, so after a false
// return, as for "Desktop" or "Computer", it is empty.
bool SHGetPathFromIDList(PCItemIDList pidl, std::string& path) {
    path.clear();
    if (pidl == nullptr || pidl->Kind != TShellItemKind::Folder || pidl->Path.empty()) {
        return false;
    }
    path = pidl->Path;
    return true;
}

// --- The namespace's items --------------------------------------------------------------

TShellLocation DesktopLocation() {
    return {TShellItemKind::Desktop, {}, QStringLiteral("Desktop"), siDesktop};
}

std::vector<TShellLocation> DesktopItems() {
    std::vector<TShellLocation> items;
    const std::string home = HomeDir();
    const std::string desktop = WithoutTrailingSlash(XdgUserDir("DESKTOP"));
    // If the user's desktop setting is "$HOME/", both paths are the same, and the folder is listed
    // once, as "Home". Without a home directory both are empty and neither is added.
    if (desktop != home && IsDirectory(desktop)) {
        items.push_back(FolderLocation(desktop, siDesktop));
    }
    if (IsDirectory(home)) {
        items.push_back(FolderLocation(home, siHome, QStringLiteral("Home")));
    }
    // Added without a check, so the desktop always has at least this item.
    items.push_back(FolderLocation("/", siDrive));
    return items;
}

// Keeps the order of VolumeMountPoints, root first, where it appears as "File System".
std::vector<TShellLocation> VolumeItems() {
    std::vector<TShellLocation> items;
    for (const std::string& mountPoint : VolumeMountPoints()) {
        // A single file can be a mount point too, through a bind mount; such entries are left out
        // because they cannot be browsed.
        if (IsDirectory(mountPoint)) {
            items.push_back(FolderLocation(mountPoint, siDrive));
        }
    }
    return items;
}

} // namespace vcl
