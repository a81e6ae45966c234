// The shell's item identifiers, their task allocator and the image list: the same on
// every system (what an identifier names is ShellItems.cpp's business).
#include "platform/vcl/ShellItems.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <atomic>

namespace vcl {

// --- Item identifiers -------------------------------------------------------------------

namespace {
// Identifiers created by ILCreate and not yet given to CoTaskMemFree; atomic, so threads may
// create and free at once.
std::atomic<long> gAllocated{0};
} // namespace

// The caller owns the result and gives it to CoTaskMemFree; a plain delete would leave the count
// too high. The count rises only after new has succeeded, so a throwing allocation leaves it as it
// was.
PItemIDList ILCreate(TShellItemKind kind, std::string path, QString displayName, int image) {
    auto* pidl = new ITEMIDLIST{kind, std::move(path), std::move(displayName), image};
    ++gAllocated;
    return pidl;
}

// Goes through ILCreate, so the copy is counted and needs its own CoTaskMemFree. Null gives null.
PItemIDList ILClone(PCItemIDList pidl) {
    if (pidl == nullptr) {
        return nullptr;
    }
    return ILCreate(pidl->Kind, pidl->Path, pidl->DisplayName, pidl->Image);
}

void CoTaskMemFree(PItemIDList pidl) noexcept {
    if (pidl == nullptr) {
        return;
    }
    delete pidl;
    --gAllocated;
}

long ItemIDListsAllocated() noexcept {
    return gAllocated.load();
}

// An index without a case gets the folder icon; without a style the icon is null.
QIcon ShellImage(int index) {
    QStyle* style = QApplication::style();
    if (style == nullptr) {
        return {};
    }
    switch (index) {
    case siDesktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
    case siHome:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case siDrive:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case siComputer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case siTrash:
        return style->standardIcon(QStyle::SP_TrashIcon);
    default:
        return style->standardIcon(QStyle::SP_DirIcon);
    }
}

} // namespace vcl
