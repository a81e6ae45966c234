#include "app/FunctionLib.h"

#include "platform/vcl/Screen.h"

namespace {

// Puts the screen cursor back when the box is done with, also when showing it fails.
class TCursorRestorer {
public:
    TCursorRestorer() : saved_(vcl::Screen != nullptr ? vcl::Screen->Cursor() : vcl::crDefault) {}
    ~TCursorRestorer() {
        if (vcl::Screen != nullptr) {
            vcl::Screen->SetCursor(saved_);
        }
    }
    TCursorRestorer(const TCursorRestorer&) = delete;
    TCursorRestorer& operator=(const TCursorRestorer&) = delete;

private:
    vcl::TCursor saved_;
};

QString asciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType) {
    ShowMessageBox(Text, DlgType, QString());
}

void ShowMessageBox(const QString& Text, vcl::TMsgDlgType DlgType, const QString& Detail) {
    const TCursorRestorer restorer;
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

long double NumberFromText(const QString& Text, const vcl::TFormatSettings& fs) {
    if (Text.isEmpty()) {
        return 0;
    }
    QString filtered;
    for (QChar c : Text) {
        if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            filtered += c;
        }
    }
    long double value = 0;
    if (!vcl::TryStrToFloat(filtered, value, fs)) {
        return 0;
    }
    return value;
}

long double NumberFromText(const QString& Text) {
    return NumberFromText(Text, vcl::FormatSettings);
}

QString ChooseText(bool Flag, const QString& TrueText, const QString& FalseText) {
    return Flag ? TrueText : FalseText;
}

void ForceNumericShortDate(vcl::TFormatSettings& fs) {
    if (asciiUpper(fs.ShortDateFormat).contains("MMM")) {
        fs.ShortDateFormat = "dd/mm/yyyy";
    }
}

void FunctionLibStartup() {
    ForceNumericShortDate(vcl::FormatSettings);
}
