// The browse-for-folder dialog on Windows: the shell's own, SHBrowseForFolderW. Its
// callback is handed on to the caller's with the dialog as a message target, and the
// shell's item-id lists are turned into the program's identifiers (ShellItems) and back.
#include "platform/vcl/ShellBrowse.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Windows.h"
#include "platform/vcl/windows/ShellIdList.h"
#include "platform/vcl/windows/SystemWindows.h"

#include <QString>
#include <exception>
#include <vector>
#include <windows.h>
// The shell's headers need windows.h before them.
#include <shellapi.h>
#include <shlobj.h>

// The system's names for its wide calls would replace the layer's own names.
#undef BROWSEINFO
#undef SHBrowseForFolder

namespace vcl {

namespace {

// COM on this thread for the dialog's time; undone only when this call did it.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    ::HRESULT result_;
};

const wchar_t* Wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString ShellPath(LPCITEMIDLIST pidl) {
    std::vector<wchar_t> buffer(32768, L'\0');
    if (pidl == nullptr ||
        !SHGetPathFromIDListEx(pidl, buffer.data(), static_cast<DWORD>(buffer.size()),
                               GPFIDL_DEFAULT)) {
        return {};
    }
    return QString::fromWCharArray(buffer.data());
}

QString ShellDisplayName(LPCITEMIDLIST pidl) {
    SHFILEINFOW info{};
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_DISPLAYNAME) != 0) {
        return QString::fromWCharArray(info.szDisplayName);
    }
    return {};
}

// The program's identifier of one of the shell's items: a folder by its path; the desktop
// (the empty list); any other virtual item as the drives are, without a path.
PItemIDList FromShell(LPCITEMIDLIST pidl, QString name, int image) {
    const QString path = ShellPath(pidl);
    if (name.isEmpty()) {
        name = ShellDisplayName(pidl);
    }
    if (!path.isEmpty()) {
        return ILCreate(TShellItemKind::Folder, path.toStdString(), std::move(name), image);
    }
    const bool desktop = pidl == nullptr || pidl->mkid.cb == 0;
    return ILCreate(desktop ? TShellItemKind::Desktop : TShellItemKind::Volumes, {},
                    std::move(name), image);
}

// The shell's item-id list of the program's root identifier; nullptr is the desktop.
LPITEMIDLIST ToShell(PCItemIDList pidl) {
    if (pidl == nullptr) {
        return nullptr;
    }
    switch (pidl->Kind) {
    case TShellItemKind::Desktop:
        return nullptr;
    case TShellItemKind::Volumes: {
        LPITEMIDLIST drives = nullptr;
        return SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) ? drives
                                                                                       : nullptr;
    }
    case TShellItemKind::Folder:
        return ILCreateFromPathW(Wide(QString::fromStdString(pidl->Path)));
    }
    return nullptr;
}

} // namespace

class TBrowseDialog::Impl {
public:
    Impl(TBrowseDialog& self, BROWSEINFO& bi) : self_(self), bi_(bi) {}

    TItemIDListPtr Run() {
        const ComApartment com;
        const TShellIdList root(ToShell(bi_.pidlRoot));
        std::vector<wchar_t> displayName(MAX_PATH, L'\0');
        BROWSEINFOW info{};
        // No owner: like the design's application window, the dialog disables no form.
        info.hwndOwner = nullptr;
        info.pidlRoot = root.Get();
        info.pszDisplayName = displayName.data();
        info.lpszTitle = Wide(bi_.lpszTitle);
        info.ulFlags = bi_.ulFlags;
        info.lpfn = Callback;
        info.lParam = reinterpret_cast<LPARAM>(this);
        info.iImage = 0;

        const TShellIdList chosen(SHBrowseForFolderW(&info));
        native = nullptr;
        if (chosen.Get() == nullptr) {
            return nullptr;
        }
        // Wine fills the display-name buffer with the whole path; the shell's own name of
        // the item is what Windows puts there.
        QString name = ShellDisplayName(chosen.Get());
        if (name.isEmpty()) {
            name = QString::fromWCharArray(displayName.data());
        }
        if (bi_.pszDisplayName != nullptr) {
            *bi_.pszDisplayName = name;
        }
        bi_.iImage = info.iImage;
        return TItemIDListPtr(FromShell(chosen.Get(), name, info.iImage));
    }

    static int CALLBACK Callback(::HWND hwnd, UINT message, LPARAM lParam, LPARAM data) {
        auto* self = reinterpret_cast<Impl*>(data);
        switch (message) {
        case BFFM_INITIALIZED:
            self->native = hwnd;
            RegisterSystemWindow(&self->self_, hwnd);
            self->Notify(BFFM_INITIALIZED, 0);
            break;
        case BFFM_SELCHANGED: {
            // The identifier lives for the call only, as the callback is told.
            const TItemIDListPtr id(FromShell(reinterpret_cast<LPCITEMIDLIST>(lParam), {}, 0));
            self->Notify(BFFM_SELCHANGED, reinterpret_cast<vcl::LPARAM>(id.get()));
            break;
        }
        default:
            break;
        }
        return 0;
    }

    // An error of the caller's callback never passes through the shell's own code.
    void Notify(unsigned message, vcl::LPARAM value) {
        if (bi_.lpfn == nullptr) {
            return;
        }
        auto call = [&] { bi_.lpfn(&self_, message, value, bi_.lParam); };
        if (Application != nullptr) {
            Application->Guard(nullptr, call);
            return;
        }
        try {
            call();
        } catch (const std::exception&) {
            // Without the application there is no error box to show it in.
        }
    }

    TBrowseDialog& self_;
    BROWSEINFO& bi_;
    ::HWND native = nullptr;
};

TBrowseDialog::TBrowseDialog(BROWSEINFO& bi) : impl_(std::make_unique<Impl>(*this, bi)) {
    if (Application != nullptr) {
        Application->RegisterTarget(this);
    }
}

TBrowseDialog::~TBrowseDialog() {
    if (Application != nullptr) {
        Application->UnregisterTarget(this);
    }
    UnregisterWindow(this);
}

void TBrowseDialog::ShowStatusText() {
    // The shell keeps its own copy; without a status area it shows nothing.
    if (impl_->native != nullptr) {
        ::SendMessageW(impl_->native, BFFM_SETSTATUSTEXTW, 0,
                       reinterpret_cast<LPARAM>(Wide(statusText_)));
    }
}

void TBrowseDialog::EnableOk(bool enabled) {
    if (impl_->native != nullptr) {
        ::SendMessageW(impl_->native, BFFM_ENABLEOK, 0, enabled ? 1 : 0);
    }
}

QWidget* TBrowseDialog::Widget() const {
    return nullptr;
}
bool TBrowseDialog::HasStatusArea() const {
    return (impl_->bi_.ulFlags & BIF_STATUSTEXT) != 0;
}

PItemIDList SHBrowseForFolder(BROWSEINFO* bi) {
    if (bi == nullptr) {
        return nullptr;
    }
    bi->iImage = 0;
    TBrowseDialog dialog(*bi);
    return dialog.impl_->Run().release();
}

} // namespace vcl
