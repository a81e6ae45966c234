#include "platform/vcl/LinkCursor.h"

#include <QImage>
#include <QPixmap>
#include <vector>
#include <windows.h>

namespace vcl {

namespace {

// A library loaded for its resources only, freed when it goes.
class ResourceLibrary {
public:
    explicit ResourceLibrary(const wchar_t* path)
        : module_(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ResourceLibrary() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;
    HMODULE Get() const noexcept { return module_; }

private:
    HMODULE module_;
};

std::wstring SystemLibraryPath(const wchar_t* name) {
    std::vector<wchar_t> folder(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) {
        return {};
    }
    return std::wstring(folder.data(), length) + L"\\" + name;
}

// Cursor 100 of the library as a Qt cursor with its hot spot; a null pixmap when it has none.
QCursor LibraryCursor(const std::wstring& path, bool* found) {
    *found = false;
    if (path.empty()) {
        return {};
    }
    const ResourceLibrary library(path.c_str());
    if (library.Get() == nullptr) {
        return {};
    }
    // A cursor loaded without LR_SHARED is the caller's to destroy.
    auto* cursor = static_cast<HCURSOR>(
        LoadImageW(library.Get(), MAKEINTRESOURCEW(100), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
    if (cursor == nullptr) {
        return {};
    }
    ICONINFO info{};
    const bool haveInfo = GetIconInfo(cursor, &info) != FALSE;
    const QImage image = QImage::fromHICON(cursor);
    if (haveInfo) {
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
    }
    DestroyCursor(cursor);
    if (image.isNull() || !haveInfo) {
        return {};
    }
    *found = true;
    return QCursor(QPixmap::fromImage(image), static_cast<int>(info.xHotspot),
                   static_cast<int>(info.yHotspot));
}

} // namespace

QCursor SystemLinkCursor() {
    bool found = false;
    QCursor cursor = LibraryCursor(SystemLibraryPath(L"hlp95en.dll"), &found);
    // Qt's pointing hand is the system's own hand cursor (IDC_HAND) here.
    return found ? cursor : QCursor(Qt::PointingHandCursor);
}

} // namespace vcl
