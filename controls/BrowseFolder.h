// TBrowseFolder: a non-visual component that shows the shell's browse-for-folder dialog
// and hands back the folder the user chose.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/ShellBrowse.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

enum TBrowseInfoFlags : std::uint8_t {
    bfFileSysDirsOnly,
    bfDontGoBelowDomain,
    bfStatusText,
    bfFileSysAncestors,
    bfBrowseForComputer,
    bfBrowseForPrinter,
};

// A set of TBrowseInfoFlags, one bit per member by ordinal.
class TBrowseInfoFlagSet {
public:
    constexpr TBrowseInfoFlagSet() = default;
    constexpr TBrowseInfoFlagSet(std::initializer_list<TBrowseInfoFlags> flags) {
        for (TBrowseInfoFlags f : flags) {
            bits_ = static_cast<std::uint8_t>(bits_ | Bit(f));
        }
    }
    constexpr bool Contains(TBrowseInfoFlags f) const { return (bits_ & Bit(f)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    friend constexpr bool operator==(TBrowseInfoFlagSet, TBrowseInfoFlagSet) = default;

private:
    static constexpr std::uint8_t Bit(TBrowseInfoFlags f) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(f));
    }
    std::uint8_t bits_ = 0;
};

enum TSHFolders : std::uint8_t {
    foDesktop,
    foPrograms,
    foControls,
    foPrinters,
    foPersonal,
    foFavorites,
    foStartup,
    foRecent,
    foSendto,
    foRecycleBin,
    foStartMenu,
    foDesktopDirectory,
    foMyComputer,
    foNetwork,
    foNetworkNeighborhood,
    foFonts,
    foTemplates,
};

// The dialog window and the owner's CallbackParam.
using TBrowserInitializedEvent = std::function<void(vcl::HWND Hwnd, int CallbackParam)>;
// The newly highlighted item is the shell's and valid only during the call.
using TSelectionChangedEvent =
    std::function<void(vcl::HWND Hwnd, int CallbackParam, vcl::PCItemIDList ItemIDList)>;

class EBrowseDialogAlreadyShowing : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

class TBrowseFolder : public vcl::TComponent {
public:
    explicit TBrowseFolder(vcl::TComponent* AOwner);
    ~TBrowseFolder() override;

    // Shows the dialog; true when the user chose an item and confirmed. The results below
    // change only then. Raises EBrowseDialogAlreadyShowing while this instance's dialog
    // is open (the dialog does not block the requesting form).
    bool Execute();

    const QString& Title() const noexcept { return title_; }
    void SetTitle(const QString& value) { title_ = value; }
    int CallbackParam() const noexcept { return callbackParam_; }
    void SetCallbackParam(int value) { callbackParam_ = value; }
    TBrowseInfoFlagSet Flags() const noexcept { return flags_; }
    void SetFlags(TBrowseInfoFlagSet value) { flags_ = value; }
    // Sends the highlighted item's shortened path to the dialog's status line on every
    // change; the dialog shows it only with bfStatusText.
    bool ShowFullPath() const noexcept { return showFullPath_; }
    void SetShowFullPath(bool value) { showFullPath_ = value; }
    TSHFolders Folder() const noexcept { return folder_; }
    void SetFolder(TSHFolders value) { folder_ = value; }

    // The last successful Execute's choice.
    const QString& DisplayName() const noexcept { return displayName_; }
    int ImageIndex() const noexcept { return imageIndex_; }
    // Empty when the chosen item has no file-system path.
    const QString& SelectedPath() const noexcept { return selectedPath_; }

    TBrowserInitializedEvent OnInitialized;
    TSelectionChangedEvent OnSelectionChanged;

private:
    // Cleared when the component goes, so an Execute whose dialog outlived it stops
    // touching it.
    std::shared_ptr<bool> alive_;
    bool showing_ = false;
    QString title_;
    int callbackParam_ = 0;
    QString displayName_;
    int imageIndex_ = 0;
    QString selectedPath_;
    TBrowseInfoFlagSet flags_;
    bool showFullPath_ = false;
    TSHFolders folder_ = foDesktop;
};

// --- Module routines, public for their tests -------------------------------------------

// The shell's ulFlags for a flag set: the members' flags ORed, by ordinal.
unsigned BrowseInfoShellFlags(TBrowseInfoFlagSet flags);
// The special-folder id (CSIDL) of a member.
int SHFolderCsidl(TSHFolders folder);

// Keeps the first part of `path`, then `filler`, then as many trailing parts as fit in
// `maximum` characters, always the last part (parts split at `separator`). A path of at
// most `maximum` characters or with fewer than 3 parts comes back unchanged; the result
// may still be longer than `maximum`.
QString ShortenPath(const QString& path, QChar separator, const QString& filler, int maximum);
