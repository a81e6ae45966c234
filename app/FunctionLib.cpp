/*
 * Shows message boxes with a normal cursor, whatever cursor the caller had set, and puts that
 * cursor back afterwards. The warning and information helpers sound their beep first, then pass
 * through ShowMessageBox, where the cursor is handled.
 */
#include "app/FunctionLib.h"

#include "platform/vcl/Screen.h"

namespace {

// Puts the screen cursor back when the box is done with, also when showing it fails.
class CursorRestorer {
public:
    // Without a Screen there is nothing to save, and the destructor tests again before it
    // restores.
    CursorRestorer() : saved_(vcl::Screen != nullptr ? vcl::Screen->Cursor() : vcl::crDefault) {}
    ~CursorRestorer() {
        if (vcl::Screen != nullptr) {
            vcl::Screen->SetCursor(saved_);
        }
    }
    // A copy would restore the cursor a second time.
    CursorRestorer(const CursorRestorer&) = delete;
    CursorRestorer& operator=(const CursorRestorer&) = delete;

private:
    vcl::TCursor saved_;
};

} // namespace

void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType) {
    ShowMessageBox(Text, DlgType, QString());
}

void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType, const QString& Detail) {
    // Must precede the change below, or it would save the default cursor instead of the caller's.
    const CursorRestorer restorer;
    if (vcl::Screen != nullptr) {
        vcl::Screen->SetCursor(vcl::crDefault);
    }
    vcl::MessageDlg(vcl::MessageDlgCaption(DlgType), Text, DlgType, vcl::mbOK, Detail);
}

void ShowWarningBox(const QString& Text) {
    ShowWarningBox(Text, QString());
}

void ShowWarningBox(const QString& Text, const QString& Detail) {
    vcl::MessageBeep(vcl::MB_ICONWARNING);
    ShowMessageBox(Text, vcl::TMsgDlgType::mtWarning, Detail);
}

void ShowInfoBox(const QString& Text) {
    vcl::MessageBeep(vcl::MB_ICONINFORMATION);
    ShowMessageBox(Text, vcl::TMsgDlgType::mtInformation);
}
