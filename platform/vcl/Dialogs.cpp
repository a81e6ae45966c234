/*
 * Message boxes put together from the library's own form, labels, image and buttons. MessageDlg
 * gives the request to MessageDlgHook when one is set; otherwise CreateMessageDialog creates the
 * form, captions it and runs Build, and the box is shown modally for its answer. Build works in
 * one pass: it measures the texts in the form's font, creates icon, labels and buttons, then
 * places the button row and sizes the client area from the totals. All distances go through
 * DialogUnits, so the box grows with the font. The kButtons table decides which buttons appear, in
 * what order and with what answer.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormAccessible.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SystemMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>

namespace vcl {

std::function<void(unsigned type)> MessageBeepHook;
std::function<TModalResult(const TMessageDlgRequest& request)> MessageDlgHook;

namespace {

// One row per button flag. The name becomes the component's name, while the text is its caption,
// with & marking the shortcut letter.
struct ButtonInfo {
    TMsgDlgButtons flag;
    const char* name;
    const char* text;
    TModalResult result;
};

// The row order is the buttons' order from left to right, their tab order and the choice of
// default, so moving a row changes behaviour. For mbCancel | mbYes the box shows Yes first and
// makes it the default.
constexpr std::array<ButtonInfo, 10> kButtons = {{
    {mbYes, "Yes", "&Yes", mrYes},
    {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},
    {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore},
    {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
    {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
}};

// The desktop's own icons for the kinds; none for a custom box.
QIcon IconFor(TMsgDlgType type) {
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxWarning;
    switch (type) {
    case TMsgDlgType::mtWarning:
        break;
    case TMsgDlgType::mtError:
        pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case TMsgDlgType::mtInformation:
        pixmap = QStyle::SP_MessageBoxInformation;
        break;
    case TMsgDlgType::mtConfirmation:
        pixmap = QStyle::SP_MessageBoxQuestion;
        break;
    case TMsgDlgType::mtCustom:
        // A null icon makes Build use an icon size of 0, create no image and start the text at the
        // margin.
        return {};
    }
    return QApplication::style()->standardIcon(pixmap);
}

// The box's measures in dialog units (a quarter of the average character width across,
// an eighth of the line height down), as the classic message dialog lays itself out.
struct DialogUnits {
    // Averages the width of the 52 letters; adding 26, half the divisor, rounds to the nearest
    // pixel. An alphabet 340 pixels wide gives 366 / 52 = 7. The lower limit of 1 keeps horizontal
    // distances from collapsing to 0.
    explicit DialogUnits(const QFontMetrics& fm)
        : x(std::max(1, (fm.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) +
                         26) /
                            52)),
          y(fm.height()) {}
    // Multiplies before dividing so that the fraction is lost only once: with x = 7, 8 units are
    // 56 / 4 = 14 pixels, where 7 / 4 first would give 8.
    int Across(int units) const { return units * x / 4; }
    int Down(int units) const { return units * y / 8; }
    int x;
    int y;
};

constexpr int kMargin = 8;       // around the contents, both ways
constexpr int kSpacing = 10;     // between the icon and the text, and above the buttons
constexpr int kButtonWidth = 50; // at least; wider for a longer caption
constexpr int kButtonHeight = 14;
constexpr int kButtonSpacing = 4;
constexpr int kDetailSpacing = 4; // between the text and its detail line

// The size a plain text takes when wrapped at width.
QSize TextSize(const QFontMetrics& fm, const QString& text, int width) {
    // The default QSize is -1 by -1, not 0 by 0. For a missing detail the width loses against the
    // text's in std::max, and the height is read only when there is a detail.
    if (text.isEmpty()) {
        return {};
    }
    // The height of 1 << 20 is just a bound no text reaches; only the width limits the wrapping.
    const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20),
                                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return {r.width() + 1, r.height()};
}

// Auto size is switched off and wrapping on before the bounds are set, because the rectangle was
// already measured by TextSize for wrapped text.
TLabel* MakeLabel(TMessageForm* form, const QString& name, const QString& text, const QRect& r) {
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(form);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetCaption(text);
    label->SetBounds(r.x(), r.y(), r.width(), r.height());
    return label;
}

} // namespace

// The kind reaches only the hook; Qt's beep takes no kind.
void MessageBeep(unsigned type) {
    if (MessageBeepHook) {
        MessageBeepHook(type);
        return;
    }
    QApplication::beep();
}

QString MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirm";
    case TMsgDlgType::mtCustom:
        break;
    }
    // A custom box ends up here. Without application services, Qt's application name stands in for
    // the title.
    return AppServices() != nullptr ? AppServices()->Title() : QApplication::applicationName();
}

TMessageForm::TMessageForm(TComponent* AOwner) : TForm(AOwner) {}

TMessageForm::~TMessageForm() = default;

// Meant to run once on a new form: it creates its controls anew and appends to Buttons, so a
// second run would add to the first set.
void TMessageForm::Build(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                         const QString& detail) {
    type_ = type;
    SetName(QStringLiteral("MessageForm"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);

    const QFontMetrics fm(Font());
    const DialogUnits du(fm);
    // A long line wraps at half the screen's width.
    int wrapWidth = 320;
    // Half the screen counts only when it exceeds 320: a screen 1920 wide gives 960, one 600 wide
    // stays at 320, as does a session without a primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        wrapWidth = std::max(wrapWidth, screen->geometry().width() / 2);
    }
    const QSize textSize = TextSize(fm, msg, wrapWidth);
    const QSize detailSize = TextSize(fm, detail, wrapWidth);
    const int textWidth = std::max(textSize.width(), detailSize.width());
    int textHeight = textSize.height();
    if (!detail.isEmpty()) {
        textHeight += du.Down(kDetailSpacing) + detailSize.height();
    }

    const QIcon icon = IconFor(type);
    const int iconSize = icon.isNull() ? 0 : GetSystemMetrics(SM_CXICON);
    const int margin = du.Across(kMargin);
    const int top = du.Down(kMargin);
    int textLeft = margin;
    if (iconSize > 0) {
        Image = new TImage(this);
        Image->SetName(QStringLiteral("Image"));
        Image->SetParent(this);
        Image->SetBounds(margin, top, iconSize, iconSize);
        Image->SetPicture(icon);
        textLeft += iconSize + du.Across(kSpacing);
    }
    Message = MakeLabel(this, QStringLiteral("Message"), msg,
                        QRect(textLeft, top, textWidth, textSize.height()));
    if (!detail.isEmpty()) {
        Detail = MakeLabel(this, QStringLiteral("Detail"), detail,
                           QRect(textLeft, top + textSize.height() + du.Down(kDetailSpacing),
                                 textWidth, detailSize.height()));
    }

    // The calls to Buttons.front() below need a button, so an empty set becomes OK.
    if (buttons == 0) {
        buttons = mbOK;
    }
    // All buttons share the width of the widest caption. The & is removed before measuring as it
    // isn't drawn. With x = 7 the minimum is 87 pixels; a caption of 80 needs 80 + 14 = 94, so
    // every button gets 94.
    int buttonWidth = du.Across(kButtonWidth);
    for (const ButtonInfo& b : kButtons) {
        if ((buttons & b.flag) != 0) {
            QString shown = QString::fromLatin1(b.text);
            shown.remove(QLatin1Char('&'));
            buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(shown) + du.Across(8));
        }
    }
    TButton* escape = nullptr;
    for (const ButtonInfo& b : kButtons) {
        if ((buttons & b.flag) == 0) {
            continue;
        }
        auto* button = new TButton(this);
        button->SetName(QString::fromLatin1(b.name));
        button->SetParent(this);
        button->SetCaption(QString::fromLatin1(b.text));
        button->SetModalResult(b.result);
        // The size before the push is the button's zero-based position.
        button->SetTabOrder(static_cast<int>(Buttons.size()));
        Buttons.push_back(button);
        // Cancel wins over No whatever the order: with Yes, No and Cancel, No is taken first and
        // then replaced. No to All isn't considered.
        if (b.result == mrCancel || (b.result == mrNo && escape == nullptr)) {
            escape = button;
        }
    }
    Buttons.front()->SetDefault(true);
    SetActiveControl(Buttons.front());
    // Escape answers Cancel (or No); a box with a single button closes with it.
    if (escape == nullptr && Buttons.size() == 1) {
        escape = Buttons.front();
    }
    // Abort, Retry and Ignore together leave this null, so none of them is marked as the cancel
    // button.
    if (escape != nullptr) {
        escape->SetCancel(true);
    }

    // With x = 7, three buttons of 87 and gaps of 7 make a row of 275. An icon of 32 with its gap
    // of 17 and a text of 200 make 249, so the row decides: the client width is 275 + 28 = 303 and
    // the row starts at 14.
    const int count = static_cast<int>(Buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * du.Across(kButtonSpacing);
    const int contentWidth = textLeft - margin + textWidth;
    const int clientWidth = std::max(contentWidth, rowWidth) + 2 * margin;
    // The row goes below the taller of icon and text, so a one-line message doesn't let the
    // buttons run into the icon.
    const int buttonTop = top + std::max(iconSize, textHeight) + du.Down(kSpacing);
    const int buttonHeight = du.Down(kButtonHeight);
    int x = (clientWidth - rowWidth) / 2;
    for (TButton* button : Buttons) {
        button->SetBounds(x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + du.Across(kButtonSpacing);
    }
    SetClientWidth(clientWidth);
    SetClientHeight(buttonTop + buttonHeight + du.Down(kMargin));

    // To assistive technology a warning or an error is an alert, the other kinds are
    // dialogs; either way its text (and detail) is its description, read out when it
    // shows.
    const bool alert = type == TMsgDlgType::mtWarning || type == TMsgDlgType::mtError;
    SetFormAccessibleRole(Widget(), alert ? QAccessible::AlertMessage : QAccessible::Dialog);
    Widget()->setAccessibleDescription(detail.isEmpty() ? msg : msg + QLatin1Char('\n') + detail);
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& caption, const QString& msg,
                                                  TMsgDlgType type, TMsgDlgButtons buttons,
                                                  const QString& detail) {
    // Checked before anything is created, so a failure leaves no form behind.
    if (AppServices() == nullptr) {
        throw Exception(QStringLiteral("A message box needs the application"));
    }
    // No owner: the caller owns the box alone, whatever happens to the windows meanwhile.
    auto box = std::make_unique<TMessageForm>(nullptr);
    box->Create();
    box->SetCaption(caption);
    box->Build(msg, type, buttons, detail);
    return box;
}

// Passes the kind's standard caption on, so a hook sees the same caption as a real box would bear.
TModalResult MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlg(MessageDlgCaption(type), msg, type, buttons);
}

TModalResult MessageDlg(const QString& caption, const QString& msg, TMsgDlgType type,
                        TMsgDlgButtons buttons, const QString& detail) {
    // The hook comes before CreateMessageDialog and its check, so hooked boxes are answered even
    // without the application object.
    if (MessageDlgHook) {
        return MessageDlgHook(TMessageDlgRequest{caption, msg, type, buttons, detail});
    }
    // The temporary pointer lives to the end of the full expression: the form outlasts ShowModal
    // and is destroyed once the answer has been taken.
    return CreateMessageDialog(caption, msg, type, buttons, detail)->ShowModal();
}

} // namespace vcl
