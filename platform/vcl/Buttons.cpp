/*
 * Implements a push button that paints its own face: the Qt style draws the bevel, then glyph and
 * caption go where PlaceContent puts them. The widget reads the layout fields straight from the
 * control that owns it, through a back pointer which the control sets on construction and clears
 * on destruction. Changing glyph, layout, margin or spacing only stores the value and asks for a
 * repaint, so positions are worked out afresh at each paint. A stock kind fills in the ordinary
 * button properties from a fixed table, and the close kind also changes what a click does.
 */
#include "platform/vcl/Buttons.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace vcl {

// Draws the button face itself so that Margin, Spacing and Layout place glyph and
// caption; the caption stays the button's text for keyboard access and accessibility.
class BitBtnWidget : public QPushButton {
public:
    // Null until the control's constructor body runs and again once its destructor has; a paint at
    // such a time shows the bare bevel.
    TBitBtn* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        opt.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, opt);
        if (owner == nullptr) {
            return;
        }
        QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
        // Glyph and caption move together by the style's own offset, so the whole content looks
        // pushed in.
        if (isDown() || isChecked()) {
            content.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                              style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
        }
        QPixmap glyph = owner->glyph_;
        if (!glyph.isNull() && !isEnabled()) {
            glyph = style()->generatedIconPixmap(QIcon::Disabled, glyph, &opt);
        }
        // Sizes are in logical pixels: a 36-pixel image with a device ratio of 2 counts as 18. A
        // missing glyph gives a width of -1, which PlaceContent raises to 0.
        const QSize glyphSize = glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize();
        const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
        const QString caption = text();
        // Measured with the same flags as it is drawn with, so the ampersand of a mnemonic adds no
        // width.
        const int textWidth = caption.isEmpty() ? 0 : fontMetrics().size(flags, caption).width();
        const TBitBtn::Placement at = TBitBtn::PlaceContent(
            content.width(), glyphSize.width(), textWidth, owner->margin_, owner->spacing_);
        const bool right = owner->layout_ == TButtonLayout::blGlyphRight;
        // Offsets run from the near edge, which is the right one when the glyph is on the right.
        // With content from 0 to 100, offset 10 and width 18, the part starts at 10 or, mirrored,
        // at 72. The 1 is added because QRect's right() is the last pixel inside.
        auto x = [&](int offset, int width) {
            return right ? content.right() + 1 - offset - width : content.left() + offset;
        };
        if (!glyph.isNull()) {
            const QRect g(QPoint(x(at.glyph, glyphSize.width()),
                                 content.top() + (content.height() - glyphSize.height()) / 2),
                          glyphSize);
            p.drawPixmap(g, glyph);
        }
        if (textWidth > 0) {
            const QRect t(x(at.text, textWidth), content.top(), textWidth, content.height());
            style()->drawItemText(&p, t, flags | Qt::AlignLeft | Qt::AlignVCenter, palette(),
                                  isEnabled(), caption, QPalette::ButtonText);
        }
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

namespace {

QPixmap NewGlyph() {
    QPixmap pm(18, 18);
    // A new pixmap's pixels are undefined until filled.
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap CheckGlyph() {
    QPixmap pm = NewGlyph();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3.5, 9.5);
    path.lineTo(7.5, 13.5);
    path.lineTo(14.5, 4.5);
    p.drawPath(path);
    return pm;
}

QPixmap CrossGlyph() {
    QPixmap pm = NewGlyph();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(192, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
    p.drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
    return pm;
}

QPixmap DoorGlyph() {
    QPixmap pm = NewGlyph();
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(160, 112, 48));
    p.drawRect(4, 2, 10, 14);
    p.setBrush(QColor(255, 224, 64));
    p.drawEllipse(QPoint(11, 9), 1, 1);
    return pm;
}

struct KindInfo {
    const char* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
};

KindInfo InfoOf(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::bkOK:
        return {"OK", mrOk, true, false};
    case TBitBtnKind::bkCancel:
        return {"Cancel", mrCancel, false, true};
    case TBitBtnKind::bkYes:
        return {"&Yes", mrYes, true, false};
    case TBitBtnKind::bkNo:
        return {"&No", mrNo, false, true};
    case TBitBtnKind::bkClose:
        // No modal result and no key role: for this kind Click closes the form itself.
        return {"&Close", mrNone, false, false};
    case TBitBtnKind::bkCustom:
        break;
    }
    return {"", mrNone, false, false};
}

} // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner, new BitBtnWidget) {
    static_cast<BitBtnWidget*>(Widget())->owner = this;
}

TBitBtn::~TBitBtn() {
    // The parent's widget may have taken ours with it already.
    if (auto* w = static_cast<BitBtnWidget*>(Widget())) {
        // The base class is still to be destroyed, and a paint after this point must not read the
        // fields of this object.
        w->owner = nullptr;
    }
}

QPixmap TBitBtn::KindGlyph(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes:
        return CheckGlyph();
    case TBitBtnKind::bkCancel:
    case TBitBtnKind::bkNo:
        return CrossGlyph();
    case TBitBtnKind::bkClose:
        return DoorGlyph();
    case TBitBtnKind::bkCustom:
        break;
    }
    return {};
}

void TBitBtn::SetKind(TBitBtnKind value) {
    // Choosing the current kind again does not bring back a caption or glyph changed since.
    if (value == kind_) {
        return;
    }
    kind_ = value;
    // Going to custom keeps whatever the previous kind had set.
    if (value == TBitBtnKind::bkCustom) {
        return;
    }
    const KindInfo info = InfoOf(value);
    SetCaption(QString::fromLatin1(info.caption));
    SetGlyph(KindGlyph(value));
    SetModalResult(info.result);
    SetDefault(info.isDefault);
    SetCancel(info.isCancel);
}

void TBitBtn::SetGlyph(const QPixmap& value) {
    glyph_ = value;
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (value != layout_) {
        layout_ = value;
        Invalidate();
    }
}

void TBitBtn::SetMargin(int value) {
    // Anything below -1 means the same as -1, so it is folded before the comparison.
    value = std::max(value, -1);
    if (value != margin_) {
        margin_ = value;
        Invalidate();
    }
}

void TBitBtn::SetSpacing(int value) {
    value = std::max(value, -1);
    if (value != spacing_) {
        spacing_ = value;
        Invalidate();
    }
}

void TBitBtn::Click() {
    if (kind_ == TBitBtnKind::bkClose) {
        // With a parent form the inherited click is skipped; without one the button behaves like
        // any other.
        if (TForm* form = GetParentForm(this)) {
            RunGuarded(this, [form] { form->Close(); });
            return;
        }
    }
    TButton::Click();
}

// Negative margin or spacing means "work it out". Take room 100, glyph 18 and caption 40. Margin
// -1 with spacing 4 leaves 38, halved to 19: {19, 41}. Both at -1 share 42 as three gaps of 14:
// {14, 46}. Margin 10 with spacing -1 leaves 32, halved to 16: {10, 44}.
TBitBtn::Placement TBitBtn::PlaceContent(int room, int glyphWidth, int textWidth, int margin,
                                         int spacing) {
    glyphWidth = std::max(glyphWidth, 0);
    textWidth = std::max(textWidth, 0);
    // Otherwise a lone caption of 40 in 100 with both values at -1 would start at 20, a third of
    // the free room, instead of 30.
    if (glyphWidth == 0 || textWidth == 0) {
        // One part alone: nothing to space, and a centred one sits in the middle.
        spacing = 0;
    }
    if (margin < 0) {
        if (spacing < 0) {
            const int gap = (room - glyphWidth - textWidth) / 3;
            margin = gap;
            spacing = gap;
        } else {
            margin = (room - glyphWidth - spacing - textWidth) / 2;
        }
    } else if (spacing < 0) {
        spacing = (room - margin - glyphWidth - textWidth) / 2;
    }
    // Content wider than the room gives negative results. Room 50 with the same parts and spacing
    // 4 yields -6, raised to 0, so the glyph stays at the near edge and the overflow falls at the
    // far one.
    margin = std::max(margin, 0);
    spacing = std::max(spacing, 0);
    return {margin, margin + glyphWidth + (glyphWidth > 0 ? spacing : 0)};
}

} // namespace vcl
