// Message boxes and the system beeps that go with them. A message box is a form of the
// window layer, so it bears the same frame and caption as every other window.
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {

class TButton;
class TImage;
class TLabel;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A set of buttons: mbOK | mbCancel ...
using TMsgDlgButtons = unsigned;
enum : TMsgDlgButtons {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
};

// Beep kinds, numbered like the system's message box icon flags.
enum : unsigned {
    MB_OK = 0x00,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
};

// Sounds the beep of that kind. The desktop offers one beep for all kinds.
void MessageBeep(unsigned type);
// Tests hear the beep instead of the speaker; empty sounds it.
extern std::function<void(unsigned type)> MessageBeepHook;

// What a message box shows, as handed to MessageDlgHook.
struct TMessageDlgRequest {
    QString Caption;
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    QString Detail; // the informative line under the text; empty for none
};

// Tests answer message boxes instead of a person: while set, MessageDlg calls it at the
// moment the box would be shown modally and returns its answer; empty shows a real box.
extern std::function<TModalResult(const TMessageDlgRequest& request)> MessageDlgHook;

// The caption a box of that kind bears: "Warning", "Error", "Information", "Confirm";
// a custom box bears the application's title.
QString MessageDlgCaption(TMsgDlgType type);

// The form of a message box: the kind's icon, the text, an optional detail line under it
// and a row of buttons, in a dialog frame with only the close button. Texts are plain.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* AOwner);
    ~TMessageForm() override;

    TMsgDlgType DlgType() const noexcept { return type_; }
    // The components, owned by the form; Image is nullptr for a custom box, Detail for a
    // box without a detail line.
    TImage* Image = nullptr;
    TLabel* Message = nullptr;
    TLabel* Detail = nullptr;
    // In the order of the flags.
    std::vector<TButton*> Buttons;

private:
    friend std::unique_ptr<TMessageForm> CreateMessageDialog(const QString&, const QString&,
                                                             TMsgDlgType, TMsgDlgButtons,
                                                             const QString&);
    void Build(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, const QString& detail);

    TMsgDlgType type_ = TMsgDlgType::mtCustom;
};

// Builds, without showing it, the box MessageDlg shows: the kind's icon and the buttons
// (none given means OK), each answering its modal result; the first in the order of the
// flags above is the default, Cancel (else No) answers Escape, and so does a lone button.
// A detail, when given, is the informative line under the text. The box is centred on the
// screen and owned by the caller; ShowModal() shows it and answers the button pressed
// (mrCancel when it was closed without one). Needs the application object.
std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& caption, const QString& msg,
                                                  TMsgDlgType type, TMsgDlgButtons buttons,
                                                  const QString& detail = {});

// Shows a modal message box, application-wide, and waits for the answer.
TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
TModalResult MessageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                        TMsgDlgButtons buttons, const QString& detail = {});

} // namespace vcl
