// The shell's modal browse-for-folder dialog: on Linux over Qt Widgets, a lazy folder tree
// of the shell's namespace (ShellItems) with a title, an optional status line, OK and
// Cancel, in a form with the classic dialog frame (linux/ShellBrowse.cpp); on Windows the
// system's own (windows/ShellBrowse.cpp).
#pragma once

#include "platform/vcl/Messages.h"
#include "platform/vcl/ShellItems.h"

#include <QString>
#include <memory>

class QWidget;

namespace vcl {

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
// An error escaping the callback goes to the application's error box. Without the
// application object there is no dialog and the result is nullptr.
PItemIDList SHBrowseForFolder(BROWSEINFO* bi);

// The dialog while it is open; its HWND is this object.
class TBrowseDialog : public TMessageTarget {
public:
    ~TBrowseDialog() override;
    void Dispatch(TMessage& Message) override;

    // The form's window.
    QWidget* Widget() const;
    // The last text sent with BFFM_SETSTATUSTEXTA, shown or not.
    const QString& StatusText() const noexcept;
    bool HasStatusArea() const;

private:
    friend PItemIDList SHBrowseForFolder(BROWSEINFO* bi);
    class Impl;
    explicit TBrowseDialog(BROWSEINFO& bi);
    // The platform's dialog shows StatusText() where it has a status area, and enables or
    // disables its OK button. The messages are read alike on every platform (ShellBrowse.cpp).
    void ShowStatusText();
    void EnableOk(bool enabled);

    QString statusText_;
    std::unique_ptr<Impl> impl_;
};

} // namespace vcl
