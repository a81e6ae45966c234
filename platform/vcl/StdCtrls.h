// Standard controls: the one-line edit field and the push button.
#pragma once

#include "platform/vcl/Controls.h"

class QLineEdit;
class QPushButton;
class QShortcut;

namespace vcl {

// A one-line text field. Its caption is its text.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    QString Text() const;
    // Acts only when the text differs (compared exactly); then OnChange runs. The caret
    // goes to the start, so a text wider than the field shows its beginning.
    void SetText(const QString& value);
    QString Caption() const override { return Text(); }
    void SetCaption(const QString& value) override { SetText(value); }

    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // 0 means no limit.
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int value);
    void SelectAll();

    QLineEdit* LineEdit() const;

    // The text changed, by typing or by SetText.
    TNotifyEvent OnChange;

private:
    int maxLength_ = 0;
};

// A push button. "&" in the caption marks the access key of the next letter ("&&" is a
// literal ampersand). Space or Return on the focused button presses it. A click runs OnClick under
// the application's error guard; a modal result other than mrNone is handed to the button's form
// first, which ends a modal form.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    // The default button is clicked by Enter anywhere in its window, unless another
    // button has the focus (that one is clicked); the cancel button by Escape.
    bool Default() const noexcept { return default_; }
    void SetDefault(bool value);
    bool Cancel() const noexcept { return cancel_; }
    void SetCancel(bool value);

    TModalResult ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    void Click() override;

    QPushButton* PushButton() const;

protected:
    // Widget constructor for descendants that draw their face themselves.
    TButton(TComponent* AOwner, QPushButton* button);
    void TextChanged() override;

private:
    void Init();

    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
    QShortcut* enterKey_ = nullptr;
    QShortcut* enterPadKey_ = nullptr;
    QShortcut* escapeKey_ = nullptr;
};

} // namespace vcl
