// The shell's folder services: item identifiers and their allocator, special-folder
// locations, the path of an item, and the modal browse-for-folder dialog.
//
// Linux has no shell of this kind, so the layer supplies one over Qt Widgets. Special
// folders map to their nearest Linux counterparts (the XDG user folders and data folders);
// the desktop root and the list of mounted volumes are virtual items without a path.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <QString>
#include <memory>
#include <string>
#include <string_view>

class QIcon;
class QWidget;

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
    std::string Path; // Folder only: the file-system path, bytes as the system gives them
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

// The XDG user folder for a key such as "DESKTOP" or "DOCUMENTS": from the user-dirs
// file in the XDG config folder, else the folder of the classic name under home. Empty
// when home is unknown. Whether the folder exists is not checked.
std::string XdgUserDir(std::string_view key);
// The values of a user-dirs file's text: "$HOME/..." or an absolute path in quotes.
// Empty for a key the text does not set validly.
std::string ParseXdgUserDir(std::string_view fileText, std::string_view key, std::string_view home);

// The picture of an image-list index; an unknown index gives the folder.
QIcon ShellImage(int index);

// --- The browse-for-folder dialog -------------------------------------------------------

enum : unsigned {
    BIF_RETURNONLYFSDIRS = 0x0001,
    BIF_DONTGOBELOWDOMAIN = 0x0002,
    BIF_STATUSTEXT = 0x0004,
    BIF_RETURNFSANCESTORS = 0x0008,
    BIF_BROWSEFORCOMPUTER = 0x1000,
    BIF_BROWSEFORPRINTER = 0x2000,
};

// Notifications to the callback.
enum : unsigned { BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2 };
// Messages to the dialog.
enum : unsigned {
    // lParam: const char*, NUL-terminated UTF-8 (nullptr: empty). The dialog keeps the
    // text and shows it when it has a status area.
    BFFM_SETSTATUSTEXTA = WM_USER + 100,
    // lParam non-zero enables the OK button, zero disables it.
    BFFM_ENABLEOK = WM_USER + 101,
};

// hwnd: the dialog; lParam: for BFFM_SELCHANGED the highlighted item's identifier (a
// PCItemIDList, owned by the dialog and valid during the call), else 0; lpData: the
// BROWSEINFO's lParam. The result is ignored.
using BFFCALLBACK = int (*)(HWND hwnd, unsigned uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFO {
    HWND hwndOwner = nullptr;
    PCItemIDList pidlRoot = nullptr;   // nullptr: the desktop; stays the caller's
    QString* pszDisplayName = nullptr; // receives the chosen item's display name
    QString lpszTitle;
    unsigned ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0; // receives the chosen item's image index
};

// Runs the dialog in a local event loop until the user confirms or cancels, and returns
// the chosen item (owned by the caller) or nullptr. The dialog belongs to the hidden
// application window, not to a form: it blocks no other window, so the caller must
// expect to be re-entered while it is open. With BIF_RETURNONLYFSDIRS or
// BIF_RETURNFSANCESTORS only items with a path can be confirmed; with
// BIF_BROWSEFORCOMPUTER or BIF_BROWSEFORPRINTER nothing can, as there are no such items.
// An error escaping the callback goes to the application's error box.
PItemIDList SHBrowseForFolder(BROWSEINFO* bi);

// The dialog while it is open; its HWND is this object.
class TBrowseDialog : public TMessageTarget {
public:
    ~TBrowseDialog() override;
    void Dispatch(TMessage& Message) override;

    QWidget* Widget() const;
    // The last text sent with BFFM_SETSTATUSTEXTA, shown or not.
    const QString& StatusText() const noexcept;
    bool HasStatusArea() const;

private:
    friend PItemIDList SHBrowseForFolder(BROWSEINFO* bi);
    class Impl;
    explicit TBrowseDialog(BROWSEINFO& bi);
    std::unique_ptr<Impl> impl_;
};

// --- Window placement -------------------------------------------------------------------

// The program's window that is active: a form or an open browse dialog; nullptr when
// none of them is.
HWND GetForegroundWindow();
// The window's outer rectangle in screen coordinates.
bool GetWindowRect(HWND hwnd, TRect* rect);
// Moves and sizes a window; insertAfter is not used (only the top of the Z order is known).
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);

} // namespace vcl
