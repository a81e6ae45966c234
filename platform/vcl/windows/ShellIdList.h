// An item-id list of the shell's allocator, freed when it goes: what the shell's calls give
// (ShellItems.cpp, ShellBrowse.cpp).
#pragma once

#include <windows.h>
// The shell's headers need windows.h before them.
#include <shlobj.h>

namespace vcl {

class TShellIdList {
public:
    explicit TShellIdList(LPITEMIDLIST pidl = nullptr) : pidl_(pidl) {}
    ~TShellIdList() { ::CoTaskMemFree(pidl_); }
    TShellIdList(const TShellIdList&) = delete;
    TShellIdList& operator=(const TShellIdList&) = delete;
    // Where a shell call writes the list it makes.
    LPITEMIDLIST* Out() noexcept { return &pidl_; }
    LPCITEMIDLIST Get() const noexcept { return pidl_; }

private:
    LPITEMIDLIST pidl_ = nullptr;
};

} // namespace vcl
