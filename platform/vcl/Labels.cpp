/*
 * Puts a text control on top of a QLabel and keeps its size, alignment, colours and clicks in step
 * with the control's own state. Property setters store the value, then push it to the widget or
 * refit the bounds through AdjustBounds, which measures the caption in the current font. A left
 * press is turned into a message record for WMLButtonDown, which arms a click; the widget's
 * release handler disarms it and calls Click() if the pointer is still inside. An override of
 * WMLButtonDown that does not call the base therefore suppresses the click.
 */
#include "platform/vcl/Labels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

namespace vcl {

// The label's widget: QLabel paints the text and tells accessibility tools what it says;
// the mouse presses go to the label's message handler.
class LabelFace : public QLabel {
public:
    LabelFace() {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        auto* label = Owner();
        if (label == nullptr || event->button() != Qt::LeftButton) {
            QLabel::mousePressEvent(event);
            return;
        }
        const QPoint p = event->position().toPoint();
        TMessage m;
        m.Msg = WM_LBUTTONDOWN;
        m.WParam = KeyFlags(event);
        // The casts keep the low 16 bits of each coordinate: x 5 and y 3 pack to 0x00030005, and a
        // negative x comes back through GetXLParam.
        m.LParam =
            MakeLParam(static_cast<unsigned short>(p.x()), static_cast<unsigned short>(p.y()));
        label->WMLButtonDown(m);
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        auto* label = Owner();
        if (label == nullptr || event->button() != Qt::LeftButton) {
            QLabel::mouseReleaseEvent(event);
            return;
        }
        // The flag is cleared and the event accepted before Click() runs a handler, so one that
        // starts its own event loop does not find the click still armed.
        const bool armed = label->clickArmed_;
        label->clickArmed_ = false;
        event->accept();
        if (armed && rect().contains(event->position().toPoint())) {
            label->Click();
        }
    }

private:
    // Null when the widget belongs to no TCustomLabel; the mouse handlers then leave the event to
    // QLabel.
    TCustomLabel* Owner() const { return dynamic_cast<TCustomLabel*>(TControl::FromWidget(this)); }

    // buttons() holds the state with the new press included, so a left press with Shift held gives
    // 0x0001 | 0x0004 = 0x0005.
    static WPARAM KeyFlags(const QMouseEvent* event) {
        WPARAM keys = 0;
        const Qt::MouseButtons b = event->buttons();
        if (b & Qt::LeftButton) {
            keys |= TCustomLabel::MK_LBUTTON;
        }
        if (b & Qt::RightButton) {
            keys |= TCustomLabel::MK_RBUTTON;
        }
        if (b & Qt::MiddleButton) {
            keys |= TCustomLabel::MK_MBUTTON;
        }
        if (event->modifiers() & Qt::ShiftModifier) {
            keys |= TCustomLabel::MK_SHIFT;
        }
        if (event->modifiers() & Qt::ControlModifier) {
            keys |= TCustomLabel::MK_CONTROL;
        }
        return keys;
    }
};

// AutoSize starts on, so the 65 by 17 size lasts only if Loading() holds the first fit back.
TCustomLabel::TCustomLabel(TComponent* AOwner) : TControl(AOwner, new LabelFace) {
    Widget()->resize(65, 17);
    AdjustBounds();
}

TCustomLabel::~TCustomLabel() = default;

// The cast holds because the constructor gives TControl a LabelFace, which is a QLabel.
QLabel* TCustomLabel::LabelWidget() const {
    return static_cast<QLabel*>(Widget());
}

// Switching it off keeps the present bounds, since AdjustBounds then returns at once.
void TCustomLabel::SetAutoSize(bool value) {
    if (value == autoSize_) {
        return;
    }
    autoSize_ = value;
    AdjustBounds();
}

// The widget needs the flag for painting; AdjustBounds measures with wordWrap_ itself, so both
// must change together.
void TCustomLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) {
        return;
    }
    wordWrap_ = value;
    LabelWidget()->setWordWrap(value);
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) {
        return;
    }
    alignment_ = value;
    ApplyAlignment();
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == transparent_) {
        return;
    }
    transparent_ = value;
    ApplyBackground();
}

void TCustomLabel::SetFontColor(const QColor& value) {
    fontColor_ = value;
    QPalette p = LabelWidget()->palette();
    if (value.isValid()) {
        p.setColor(QPalette::WindowText, value);
    } else {
        // Back to what the parent and the desktop give.
        p.setColor(QPalette::WindowText,
                   LabelWidget()->parentWidget() != nullptr
                       ? LabelWidget()->parentWidget()->palette().color(QPalette::WindowText)
                       : QPalette().color(QPalette::WindowText));
    }
    LabelWidget()->setPalette(p);
    LabelWidget()->update();
}

void TCustomLabel::WMLButtonDown(TMessage& Message) {
    // A release over the label completes the click.
    clickArmed_ = true;
    Message.Result = 0;
}

// ApplyBackground comes after the base, so a transparent label ends up unfilled whatever the
// colour.
void TCustomLabel::SetColor(const QColor& v) {
    TControl::SetColor(v);
    ApplyBackground();
}

// Only the horizontal part varies; text stays at the top.
void TCustomLabel::ApplyAlignment() {
    Qt::Alignment h = Qt::AlignLeft;
    if (alignment_ == TAlignment::taRightJustify) {
        h = Qt::AlignRight;
    } else if (alignment_ == TAlignment::taCenter) {
        h = Qt::AlignHCenter;
    }
    LabelWidget()->setAlignment(h | Qt::AlignTop);
}

void TCustomLabel::ApplyBackground() {
    LabelWidget()->setAutoFillBackground(!transparent_);
    LabelWidget()->update();
}

void TCustomLabel::TextChanged() {
    LabelWidget()->setText(Caption());
    AdjustBounds();
}

void TCustomLabel::FontChanged() {
    AdjustBounds();
}

// Fits skipped while Loading() was true are made up for here, once the base has run.
void TCustomLabel::Loaded() {
    TControl::Loaded();
    AdjustBounds();
}

// Also refits the position: a right-justified label keeps its right edge. At Left 100 and width
// 65, a text 40 wide moves Left to 100 + 65 - 40 = 125, and the edge stays at 165.
void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || Loading()) {
        return;
    }
    // An empty caption still takes the height of one line.
    const QString text = Caption().isEmpty() ? QStringLiteral(" ") : Caption();
    const QFontMetrics fm(Font());
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    // Wide enough that unwrapped text is not limited by the rectangle; line breaks in the caption
    // still count.
    int wrapWidth = 0x3FFFFFFF;
    if (wordWrap_) {
        flags |= Qt::TextWordWrap;
        // At least 1, so a label of width 0 still gives a usable rectangle to wrap in.
        wrapWidth = std::max(1, Width());
    }
    const QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, 0x3FFFFFFF), flags, text);
    // A wrapped label keeps its width, which also makes the right-justify shift below zero.
    const int w = wordWrap_ ? Width() : r.width();
    int left = Left();
    if (alignment_ == TAlignment::taRightJustify) {
        left += Width() - w;
    }
    SetBounds(left, Top(), w, r.height());
}

TLabel::TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}

TLabel::~TLabel() = default;

} // namespace vcl
