// The shell's namespace: item identifiers and their allocator, the image list, special-
// folder locations, the path of an item, and the items below the two virtual folders.
//
// On Linux special folders map to their nearest counterparts (the XDG user folders and
// data folders, found by ShellFolders); on Windows they are the shell's own. The desktop
// root and the list of mounted volumes (the drives) are virtual items without a path.
#pragma once

#include "platform/vcl/Messages.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class QIcon;

namespace vcl {

// --- Item identifiers -------------------------------------------------------------------

enum class TShellItemKind {
    Desktop, // the virtual root of the namespace
    Volumes, // the virtual list of mounted volumes
    Folder,  // a folder of the file system
};

// Indexes into the shell's image list (ShellImage gives the picture).
enum : int {
    siFolder = 0,
    siDesktop = 1,
    siHome = 2,
    siDrive = 3,
    siComputer = 4,
    siTrash = 5,
};

// Names one item of the shell's namespace. Allocated by the shell functions below with
// the task allocator and freed with CoTaskMemFree, by whoever the function says owns it.
struct ITEMIDLIST {
    TShellItemKind Kind = TShellItemKind::Folder;
    // Folder only: the file-system path, bytes as the system gives them on Linux, UTF-8
    // on Windows (PathText makes it a text).
    std::string Path;
    QString DisplayName;
    int Image = siFolder;
};
using PItemIDList = ITEMIDLIST*;
using PCItemIDList = const ITEMIDLIST*;

// The task allocator for item identifiers.
PItemIDList ILCreate(TShellItemKind kind, std::string path, QString displayName, int image);
PItemIDList ILClone(PCItemIDList pidl);
// Frees an identifier from the task allocator; freeing none (nullptr) does nothing.
void CoTaskMemFree(PItemIDList pidl) noexcept;
// How many identifiers are allocated and not yet freed, so tests can check every path.
long ItemIDListsAllocated() noexcept;

struct TItemIDListFree {
    void operator()(ITEMIDLIST* pidl) const noexcept { CoTaskMemFree(pidl); }
};
using TItemIDListPtr = std::unique_ptr<ITEMIDLIST, TItemIDListFree>;

// --- Special folders and paths ----------------------------------------------------------

using HRESULT = long;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(static_cast<int>(0x80004005u));
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(static_cast<int>(0x80070057u));

enum : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PROGRAMS = 0x02,
    CSIDL_CONTROLS = 0x03,
    CSIDL_PRINTERS = 0x04,
    CSIDL_PERSONAL = 0x05,
    CSIDL_FAVORITES = 0x06,
    CSIDL_STARTUP = 0x07,
    CSIDL_RECENT = 0x08,
    CSIDL_SENDTO = 0x09,
    CSIDL_BITBUCKET = 0x0A,
    CSIDL_STARTMENU = 0x0B,
    CSIDL_MYMUSIC = 0x0D,
    CSIDL_MYVIDEO = 0x0E,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_DRIVES = 0x11,
    CSIDL_NETWORK = 0x12,
    CSIDL_NETHOOD = 0x13,
    CSIDL_FONTS = 0x14,
    CSIDL_TEMPLATES = 0x15,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
};

// The identifier of a special folder, owned by the caller. Linux counterparts:
//   desktop: the virtual root; drives: the virtual volume list; profile: home;
//   personal, desktop directory, templates, music, pictures, video: the XDG user folders;
//   bitbucket: the XDG trash; programs and start menu: the user's application entries;
//   startup: the user's autostart folder; fonts: the user's font folder.
// E_FAIL (and *ppidl nullptr) for a folder with no counterpart or one that does not
// exist; E_INVALIDARG without ppidl. The owner window is not used.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PItemIDList* ppidl);

// The file-system path of an item. False, with `path` empty, for a virtual item or none.
bool SHGetPathFromIDList(PCItemIDList pidl, std::string& path);
// An item's path as a text, and the character between its parts ("/" on Linux, "\" on
// Windows).
QString PathText(const std::string& path);
QChar ShellPathSeparator();

// The picture of an image-list index; an unknown index gives the folder.
QIcon ShellImage(int index);

// --- The namespace's items --------------------------------------------------------------

// One item as the browse dialog's tree holds it: an identifier's contents by value.
struct TShellLocation {
    TShellItemKind Kind = TShellItemKind::Folder;
    std::string Path;
    QString Name;
    int Image = siFolder;
};

// The virtual root of the namespace.
TShellLocation DesktopLocation();
// The desktop's items: the desktop folder (when it is not home itself), home, the root.
std::vector<TShellLocation> DesktopItems();
// The mounted volumes a person would pick from, the root first; only existing folders.
std::vector<TShellLocation> VolumeItems();

} // namespace vcl
