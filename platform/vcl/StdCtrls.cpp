/*
 * Puts the VCL text field and push button on top of a QLineEdit and a QPushButton, which the
 * constructors hand to TWinControl and later calls cast back from Widget(). The text lives in the
 * line edit, so typing and SetText both reach OnChange through its textChanged signal. A press by
 * mouse, key or shortcut ends in the button's clicked signal, which runs TButton::Click; that
 * gives the form its modal result before the base class goes on with the click.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace vcl {

namespace {

// Return (or Enter on the keypad) on a focused push button presses it, as Space does.
class ReturnPresses : public QObject {
public:
    // The button is parent as well as watched object, so the filter is deleted with it and needs
    // no other owner.
    explicit ReturnPresses(QPushButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier; dropping it lets that key count as plain,
        // while Ctrl+Return keeps a modifier and passes through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            mods != Qt::NoModifier) {
            return false;
        }
        if (button_->isEnabled()) {
            button_->click();
        }
        // Returning true stops the key here, so it does not travel on to parent widgets or act a
        // second time.
        return true;
    }

private:
    QPushButton* button_;
};

} // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new QLineEdit) {
    Widget()->resize(121, 21);
    // OnChange is tested when the signal comes, so a handler may be assigned at any time after
    // construction.
    QObject::connect(LineEdit(), &QLineEdit::textChanged, LineEdit(), [this] {
        if (OnChange) {
            RunGuarded(this, [this] { OnChange(this); });
        }
    });
}

TEdit::~TEdit() = default;

QLineEdit* TEdit::LineEdit() const {
    return static_cast<QLineEdit*>(Widget());
}

QString TEdit::Text() const {
    return LineEdit()->text();
}

void TEdit::SetText(const QString& value) {
    if (value == LineEdit()->text()) {
        return;
    }
    LineEdit()->setText(value);
    // The start of the text shows, as in the classic edit, not its end.
    LineEdit()->setCursorPosition(0);
}

bool TEdit::ReadOnly() const {
    return LineEdit()->isReadOnly();
}
void TEdit::SetReadOnly(bool value) {
    LineEdit()->setReadOnly(value);
}

void TEdit::SetMaxLength(int value) {
    // A negative limit counts as none: -5 is stored as 0 and the line edit gets 32767.
    maxLength_ = value < 0 ? 0 : value;
    // QLineEdit's own "no limit" is its largest length.
    LineEdit()->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
}

void TEdit::SelectAll() {
    LineEdit()->selectAll();
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    Init();
}

TButton::TButton(TComponent* AOwner, QPushButton* button) : TWinControl(AOwner, button) {
    Init();
}

void TButton::Init() {
    Widget()->resize(75, 25);
    // Enter and Escape are ours (Default, Cancel), never Qt's dialog logic.
    PushButton()->setAutoDefault(false);
    new ReturnPresses(PushButton());
    // Click is virtual, so a descendant's override also receives the user's clicks.
    QObject::connect(PushButton(), &QPushButton::clicked, PushButton(), [this] { Click(); });
}

TButton::~TButton() = default;

QPushButton* TButton::PushButton() const {
    return static_cast<QPushButton*>(Widget());
}

void TButton::TextChanged() {
    PushButton()->setText(Caption());
}

void TButton::SetDefault(bool value) {
    if (value == default_) {
        return;
    }
    default_ = value;
    PushButton()->setDefault(value);
    // Shortcuts exist only while default_ is true; deleting the null pointers on the way to true
    // does nothing.
    delete enterKey_;
    delete enterPadKey_;
    enterKey_ = enterPadKey_ = nullptr;
    if (!value) {
        return;
    }
    auto press = [this] {
        // A focused button of the same window takes Enter itself.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused != nullptr && focused != PushButton() &&
            focused->window() == PushButton()->window() && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (PushButton()->isEnabled()) {
            PushButton()->click();
        }
    };
    // Qt has separate key codes for Return and the keypad's Enter, so each needs its own shortcut.
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Return), PushButton());
    enterPadKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), PushButton());
    for (QShortcut* s : {enterKey_, enterPadKey_}) {
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, PushButton(), press);
    }
}

void TButton::SetCancel(bool value) {
    if (value == cancel_) {
        return;
    }
    cancel_ = value;
    delete escapeKey_;
    escapeKey_ = nullptr;
    if (!value) {
        return;
    }
    escapeKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), PushButton());
    escapeKey_->setContext(Qt::WindowShortcut);
    QObject::connect(escapeKey_, &QShortcut::activated, PushButton(), [this] {
        if (PushButton()->isEnabled()) {
            PushButton()->click();
        }
    });
}

void TButton::Click() {
    // The form learns the result before the handler runs, so a handler may still
    // change it (or keep the form open by setting mrNone).
    if (modalResult_ != mrNone) {
        // A button without a parent form skips this and still runs its click.
        if (TForm* form = GetParentForm(this)) {
            form->SetModalResult(modalResult_);
        }
    }
    TWinControl::Click();
}

} // namespace vcl
