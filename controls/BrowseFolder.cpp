#include "controls/BrowseFolder.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Windows.h"

#include <array>
#include <memory>
#include <string>

namespace {

constexpr std::array<unsigned, 6> kShellFlags = {
    vcl::BIF_RETURNONLYFSDIRS,  vcl::BIF_DONTGOBELOWDOMAIN, vcl::BIF_STATUSTEXT,
    vcl::BIF_RETURNFSANCESTORS, vcl::BIF_BROWSEFORCOMPUTER, vcl::BIF_BROWSEFORPRINTER,
};

constexpr std::array<int, 17> kCsidls = {
    vcl::CSIDL_DESKTOP,   vcl::CSIDL_PROGRAMS,  vcl::CSIDL_CONTROLS,  vcl::CSIDL_PRINTERS,
    vcl::CSIDL_PERSONAL,  vcl::CSIDL_FAVORITES, vcl::CSIDL_STARTUP,   vcl::CSIDL_RECENT,
    vcl::CSIDL_SENDTO,    vcl::CSIDL_BITBUCKET, vcl::CSIDL_STARTMENU, vcl::CSIDL_DESKTOPDIRECTORY,
    vcl::CSIDL_DRIVES,    vcl::CSIDL_NETWORK,   vcl::CSIDL_NETHOOD,   vcl::CSIDL_FONTS,
    vcl::CSIDL_TEMPLATES,
};

// The status line of the dialog: at most 35 characters, parts split at the system's separator.
constexpr int kStatusPathLength = 35;

// The shell hands its callback only the dialog, the notification and the CallbackParam,
// so the settings of the innermost open dialog live here for the callback to find.
struct CallbackSlots {
    TBrowserInitializedEvent Initialized;
    TSelectionChangedEvent SelectionChanged;
    bool ShowFullPath = false;
};
CallbackSlots gSlots;

// Saves the slots when made and puts them back when it goes, on every way out.
class SavedSlots {
public:
    SavedSlots() : saved_(gSlots) {}
    ~SavedSlots() { gSlots = std::move(saved_); }
    SavedSlots(const SavedSlots&) = delete;
    SavedSlots& operator=(const SavedSlots&) = delete;

private:
    CallbackSlots saved_;
};

int BrowseCallback(vcl::HWND hwnd, unsigned message, vcl::LPARAM lParam, vcl::LPARAM lpData) {
    const int param = static_cast<int>(lpData);
    switch (message) {
    case vcl::BFFM_INITIALIZED: {
        // Over the window that was active when the dialog opened: the dialog is not shown
        // yet, so that window still is the foreground one.
        if (vcl::HWND foreground = vcl::GetForegroundWindow()) {
            vcl::TRect f, d;
            if (vcl::GetWindowRect(foreground, &f) && vcl::GetWindowRect(hwnd, &d)) {
                const int left = f.Left + (f.Right - f.Left) / 2 - (d.Right - d.Left) / 2;
                const int top = f.Top + (f.Bottom - f.Top) / 4;
                vcl::SetWindowPos(hwnd, nullptr, left, top, 0, 0,
                                  vcl::SWP_NOSIZE | vcl::SWP_NOZORDER | vcl::SWP_NOACTIVATE);
            }
        }
        // A copy: a nested Execute in the handler replaces the slots while it runs.
        if (const TBrowserInitializedEvent handler = gSlots.Initialized) {
            handler(hwnd, param);
        }
        break;
    }
    case vcl::BFFM_SELCHANGED: {
        const auto* item = reinterpret_cast<vcl::PCItemIDList>(lParam);
        if (const TSelectionChangedEvent handler = gSlots.SelectionChanged) {
            handler(hwnd, param, item);
        }
        if (gSlots.ShowFullPath && vcl::Application != nullptr) {
            std::string path;
            vcl::SHGetPathFromIDList(item, path);
            const QString text = ShortenPath(vcl::PathText(path), vcl::ShellPathSeparator(),
                                             QStringLiteral("..."), kStatusPathLength);
            const QByteArray utf8 = text.toUtf8();
            vcl::Application->SendMessage(hwnd, vcl::BFFM_SETSTATUSTEXTA, 0,
                                          reinterpret_cast<vcl::LPARAM>(utf8.constData()));
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

TBrowseFolder::TBrowseFolder(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), alive_(std::make_shared<bool>(true)) {
    displayName_.reserve(260);
    selectedPath_.reserve(260);
}

TBrowseFolder::~TBrowseFolder() {
    *alive_ = false;
}

bool TBrowseFolder::Execute() {
    if (showing_) {
        throw EBrowseDialogAlreadyShowing(QStringLiteral("The browse dialog is already showing."));
    }
    const SavedSlots savedSlots;
    const std::shared_ptr<bool> alive = alive_;

    vcl::HWND appWindow = vcl::Application != nullptr ? vcl::Application->Handle() : nullptr;
    vcl::PItemIDList rootList = nullptr;
    // When the folder cannot be had the root stays empty and the dialog starts at the desktop.
    vcl::SHGetSpecialFolderLocation(appWindow, SHFolderCsidl(folder_), &rootList);
    const vcl::TItemIDListPtr root(rootList);

    // The dialog writes the display name only on a choice; it goes to DisplayName then,
    // unless this component was freed while its dialog was open.
    QString displayName;
    vcl::BROWSEINFO bi;
    bi.hwndOwner = appWindow;
    bi.pidlRoot = root.get();
    bi.pszDisplayName = &displayName;
    bi.lpszTitle = title_;
    bi.ulFlags = BrowseInfoShellFlags(flags_);
    bi.lpfn = BrowseCallback;
    bi.lParam = callbackParam_;
    bi.iImage = 0;

    gSlots = {OnInitialized, OnSelectionChanged, showFullPath_};
    showing_ = true;
    struct ShowingReset {
        TBrowseFolder& self;
        const std::shared_ptr<bool>& alive;
        ~ShowingReset() {
            if (*alive) {
                self.showing_ = false;
            }
        }
    } showingReset{*this, alive};

    const vcl::TItemIDListPtr chosen(vcl::SHBrowseForFolder(&bi));
    if (!chosen || !*alive) {
        return false;
    }
    std::string path;
    vcl::SHGetPathFromIDList(chosen.get(), path);
    selectedPath_ = vcl::PathText(path);
    displayName_ = displayName;
    imageIndex_ = bi.iImage;
    return true;
}

unsigned BrowseInfoShellFlags(TBrowseInfoFlagSet flags) {
    unsigned result = 0;
    for (unsigned i = 0; i < kShellFlags.size(); ++i) {
        if (flags.Contains(static_cast<TBrowseInfoFlags>(i))) {
            result |= kShellFlags[i];
        }
    }
    return result;
}

int SHFolderCsidl(TSHFolders folder) {
    const auto index = static_cast<size_t>(folder);
    return index < kCsidls.size() ? kCsidls[index] : vcl::CSIDL_DESKTOP;
}

QString ShortenPath(const QString& path, QChar separator, const QString& filler, int maximum) {
    if (path.size() <= maximum) {
        return path;
    }
    QStringList parts = path.split(separator, Qt::KeepEmptyParts);
    if (parts.size() < 3) {
        return path;
    }
    parts[1] = filler;
    QString joined = parts.join(separator);
    while (joined.size() > maximum && parts.size() > 3) {
        parts.removeAt(2);
        joined = parts.join(separator);
    }
    return joined;
}
