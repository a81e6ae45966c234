// The shell's namespace on Windows: the shell's own special folders and paths. An
// identifier names an item by its path (UTF-8), so it can be handed back to the shell's
// dialog as its root (ShellBrowse.cpp); the desktop and the drives are the shell's
// virtual folders.
#include "platform/vcl/ShellItems.h"

#include "platform/vcl/windows/ShellIdList.h"

#include <QDir>
#include <QString>
#include <vector>
#include <windows.h>
// The shell's headers need windows.h before them.
#include <shellapi.h>
#include <shlobj.h>

// The system's name for its wide call would replace the layer's own name.
#undef SHGetPathFromIDList

namespace vcl {

namespace {

// The path of one of the shell's own item-id lists; empty for a virtual item.
std::wstring ShellPath(LPCITEMIDLIST pidl) {
    // Room for long paths; the call itself writes at most MAX_PATH characters.
    std::vector<wchar_t> buffer(32768, L'\0');
    if (pidl == nullptr ||
        !SHGetPathFromIDListEx(pidl, buffer.data(), static_cast<DWORD>(buffer.size()),
                               GPFIDL_DEFAULT)) {
        return {};
    }
    return buffer.data();
}

QString ShellDisplayName(LPCITEMIDLIST pidl, const QString& fallback) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME) != 0) {
        return QString::fromWCharArray(info.szDisplayName);
    }
    return fallback;
}

TShellLocation FolderLocation(const QString& path, int image, QString name = {}) {
    if (name.isEmpty()) {
        name = QDir::toNativeSeparators(path).section(u'\\', -1, -1, QString::SectionSkipEmpty);
    }
    return {TShellItemKind::Folder, QDir::toNativeSeparators(path).toStdString(), std::move(name),
            image};
}

} // namespace

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PItemIDList* ppidl) {
    (void)owner;
    if (ppidl == nullptr) {
        return E_INVALIDARG;
    }
    *ppidl = nullptr;
    if (csidl == CSIDL_DESKTOP) {
        const TShellLocation desktop = DesktopLocation();
        *ppidl = ILCreate(desktop.Kind, desktop.Path, desktop.Name, desktop.Image);
        return S_OK;
    }
    TShellIdList shell;
    const ::HRESULT result = ::SHGetSpecialFolderLocation(nullptr, csidl, shell.Out());
    if (FAILED(result) || shell.Get() == nullptr) {
        return E_FAIL;
    }
    if (csidl == CSIDL_DRIVES) {
        *ppidl = ILCreate(TShellItemKind::Volumes, {},
                          ShellDisplayName(shell.Get(), QStringLiteral("Computer")), siComputer);
        return S_OK;
    }
    // A virtual folder other than these two (printers, control panel, network) has no
    // path to name it by: the dialog then starts at the desktop, as when it is missing.
    const std::wstring path = ShellPath(shell.Get());
    if (path.empty()) {
        return E_FAIL;
    }
    const QString text = QString::fromStdWString(path);
    *ppidl = ILCreate(TShellItemKind::Folder, text.toStdString(),
                      ShellDisplayName(shell.Get(), text), siFolder);
    return S_OK;
}

bool SHGetPathFromIDList(PCItemIDList pidl, std::string& path) {
    path.clear();
    if (pidl == nullptr || pidl->Kind != TShellItemKind::Folder || pidl->Path.empty()) {
        return false;
    }
    path = pidl->Path;
    return true;
}

QString PathText(const std::string& path) {
    return QString::fromStdString(path);
}

QChar ShellPathSeparator() {
    return u'\\';
}

TShellLocation DesktopLocation() {
    return {TShellItemKind::Desktop, {}, QStringLiteral("Desktop"), siDesktop};
}

std::vector<TShellLocation> DesktopItems() {
    std::vector<TShellLocation> items;
    items.push_back(FolderLocation(QDir::homePath(), siHome));
    items.push_back({TShellItemKind::Volumes, {}, QStringLiteral("Computer"), siComputer});
    return items;
}

std::vector<TShellLocation> VolumeItems() {
    std::vector<TShellLocation> items;
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((drives & (1u << i)) != 0) {
            const QString root = QString(QChar(u'A' + i)) + QStringLiteral(":\\");
            items.push_back(FolderLocation(root, siDrive, root.left(2)));
        }
    }
    return items;
}

} // namespace vcl
