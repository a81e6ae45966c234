/*
 * Panels, bevels and images that paint themselves. Each control creates its own QWidget subclass,
 * hands it to the base class and then sets the widget's owner pointer, through which paintEvent
 * reads the control's state. The setters only store a changed value and call Invalidate, so all
 * drawing stays in paintEvent. Destructors clear the pointer again, and a widget without an owner
 * paints nothing. An image also routes its size changes through SetBounds, where auto size is
 * enforced.
 */
#include "platform/vcl/ExtCtrls.h"

#include <QPainter>
#include <QWidget>

namespace vcl {

namespace {

// The classic three-dimensional frame: topLeft on the top and left edges, bottomRight
// on the bottom and right ones; the rectangle shrinks by one pixel per ring.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    // Stops early once the rectangle is used up, so a bevel wider than the control does no harm.
    // Two rings on a 185 by 41 rectangle leave 181 by 37, starting at 2, 2. The second colour is
    // drawn last and so takes the top right and bottom left corners.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

// The rectangle is changed in place, so successive calls nest their bevels and the caller ends up
// with the free area inside. bvSpace takes up its width without drawing, while bvNone takes none.
void DrawPanelBevel(QPainter& p, QRect& r, TPanelBevel bevel, int width, const QPalette& pal) {
    switch (bevel) {
    case TPanelBevel::bvNone:
        break;
    case TPanelBevel::bvLowered:
        Frame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light), width);
        break;
    case TPanelBevel::bvRaised:
        Frame3D(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark), width);
        break;
    case TPanelBevel::bvSpace:
        r.adjust(width, width, -width, -width);
        break;
    }
}

Qt::Alignment HorizontalAlignment(TAlignment a) {
    switch (a) {
    case TAlignment::taLeftJustify:
        return Qt::AlignLeft;
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

} // namespace

// The widgets paint from their control's state; the control sets `owner` once it is
// constructed and the widget never outlives it.
class PanelWidget : public QWidget {
public:
    // Qt then fills the background from the palette before paintEvent, which needs to draw only
    // the bevels and the caption.
    PanelWidget() { setAutoFillBackground(true); }
    TPanel* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (owner == nullptr) {
            return;
        }
        QPainter p(this);
        QRect r = rect();
        // Outer before inner: the first call shrinks r for the second, and the caption gets what
        // is left. With both bevels drawn at width 1 the text area loses 2 pixels on each side.
        DrawPanelBevel(p, r, owner->bevelOuter_, owner->bevelWidth_, palette());
        DrawPanelBevel(p, r, owner->bevelInner_, owner->bevelWidth_, palette());
        const QString text = owner->Caption();
        if (!text.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r,
                       static_cast<int>(HorizontalAlignment(owner->alignment_) | Qt::AlignVCenter |
                                        Qt::TextSingleLine),
                       text);
        }
    }
};

class BevelWidget : public QWidget {
public:
    TBevel* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        // A spacer only occupies room in the layout, so it leaves before a painter is set up.
        if (owner == nullptr || owner->shape_ == TBevelShape::bsSpacer) {
            return;
        }
        QPainter p(this);
        // Dark first and light second looks lowered. Every shape below draws with c1 and c2 in
        // these roles, so this one swap turns them all into their raised form.
        QColor c1 = palette().color(QPalette::Dark);
        QColor c2 = palette().color(QPalette::Light);
        if (owner->style_ == TBevelStyle::bsRaised) {
            std::swap(c1, c2);
        }
        const int w = width();
        const int h = height();
        auto line = [&p](const QColor& c, int x1, int y1, int x2, int y2) {
            p.setPen(c);
            p.drawLine(x1, y1, x2, y2);
        };
        switch (owner->shape_) {
        case TBevelShape::bsBox: {
            QRect r = rect();
            Frame3D(p, r, c1, c2, 1);
            break;
        }
        case TBevelShape::bsFrame: {
            // Two offset rectangles give an etched (lowered) or embossed (raised) frame.
            p.setPen(c2);
            // With a one-pixel pen, drawRect covers one pixel more than the given width and
            // height. For a width of 50 this outline spans columns 1 to 49 and the next one 0 to
            // 48, so both just fit. The c1 outline comes second and wins where they cross.
            p.drawRect(1, 1, w - 2, h - 2);
            p.setPen(c1);
            p.drawRect(0, 0, w - 2, h - 2);
            break;
        }
        case TBevelShape::bsTopLine:
            line(c1, 0, 0, w - 1, 0);
            line(c2, 0, 1, w - 1, 1);
            break;
        case TBevelShape::bsBottomLine:
            // The last row inside the widget is h - 1, so a height of 50 puts the pair on rows 48
            // and 49.
            line(c1, 0, h - 2, w - 1, h - 2);
            line(c2, 0, h - 1, w - 1, h - 1);
            break;
        case TBevelShape::bsLeftLine:
            line(c1, 0, 0, 0, h - 1);
            line(c2, 1, 0, 1, h - 1);
            break;
        case TBevelShape::bsRightLine:
            line(c1, w - 2, 0, w - 2, h - 1);
            line(c2, w - 1, 0, w - 1, h - 1);
            break;
        case TBevelShape::bsSpacer:
            break;
        }
    }
};

class ImageWidget : public QWidget {
public:
    TImage* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (owner == nullptr || owner->picture_.isNull()) {
            return;
        }
        QPainter p(this);
        const QPixmap& pm = owner->picture_;
        // Size in layout units rather than pixels: a pixmap 64 pixels wide with a device pixel
        // ratio of 2 counts as 32.
        const QSizeF size = pm.deviceIndependentSize();
        QRectF target(QPointF(0, 0), size);
        // Stretching wins over centring; with neither, the picture sits at the top left. A centred
        // picture larger than the control gets a negative origin and is cut off evenly on both
        // sides.
        if (owner->stretch_) {
            target = QRectF(rect());
        } else if (owner->center_) {
            target.moveCenter(QRectF(rect()).center());
        }
        // The source rectangle is in the pixmap's own pixels, the target in layout units; giving
        // both keeps pictures of a higher pixel ratio at their right size.
        p.drawPixmap(target, pm, QRectF(pm.rect()));
    }
};

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new PanelWidget) {
    static_cast<PanelWidget*>(Widget())->owner = this;
    Widget()->resize(185, 41);
}

TPanel::~TPanel() {
    // The parent's widget may have taken ours with it already.
    if (auto* w = static_cast<PanelWidget*>(Widget())) {
        // The base class deletes the widget only after this body. Until then a paint finds no
        // owner and returns, instead of reading members already destroyed.
        w->owner = nullptr;
    }
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    if (value != bevelOuter_) {
        bevelOuter_ = value;
        Invalidate();
    }
}

void TPanel::SetBevelInner(TPanelBevel value) {
    if (value != bevelInner_) {
        bevelInner_ = value;
        Invalidate();
    }
}

// Widths below 1 are raised before the comparison, so 0 on a panel of width 1 changes nothing. To
// have no bevel, use bvNone.
void TPanel::SetBevelWidth(int value) {
    if (value < 1) {
        value = 1;
    }
    if (value != bevelWidth_) {
        bevelWidth_ = value;
        Invalidate();
    }
}

void TPanel::SetAlignment(TAlignment value) {
    if (value != alignment_) {
        alignment_ = value;
        Invalidate();
    }
}

// The caption is painted, not held by a Qt text widget, so its accessible name has to be set by
// hand.
void TPanel::TextChanged() {
    Widget()->setAccessibleName(Caption());
    Invalidate();
}

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner, new BevelWidget) {
    static_cast<BevelWidget*>(Widget())->owner = this;
    Widget()->resize(50, 50);
}

TBevel::~TBevel() {
    // The parent's widget may have taken ours with it already.
    if (auto* w = static_cast<BevelWidget*>(Widget())) {
        w->owner = nullptr;
    }
}

void TBevel::SetShape(TBevelShape value) {
    if (value != shape_) {
        shape_ = value;
        Invalidate();
    }
}

void TBevel::SetStyle(TBevelStyle value) {
    if (value != style_) {
        style_ = value;
        Invalidate();
    }
}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new ImageWidget) {
    static_cast<ImageWidget*>(Widget())->owner = this;
    Widget()->resize(105, 105);
}

TImage::~TImage() {
    // The parent's widget may have taken ours with it already.
    if (auto* w = static_cast<ImageWidget*>(Widget())) {
        w->owner = nullptr;
    }
}

// The repaint is asked for even if the size stays the same, since a new picture may be exactly as
// large as the old one.
void TImage::SetPicture(const QPixmap& value) {
    picture_ = value;
    AdjustSize();
    Invalidate();
}

void TImage::SetPicture(const QIcon& icon) {
    // Asks for 32 by 32 whatever the control's size; QIcon may return a smaller pixmap, but not a
    // larger one.
    SetPicture(icon.pixmap(QSize(32, 32)));
}

// Switching it off leaves the control at its present size, as AdjustSize then does nothing.
void TImage::SetAutoSize(bool value) {
    if (value != autoSize_) {
        autoSize_ = value;
        AdjustSize();
    }
}

void TImage::SetCenter(bool value) {
    if (value != center_) {
        center_ = value;
        Invalidate();
    }
}

void TImage::SetStretch(bool value) {
    if (value != stretch_) {
        stretch_ = value;
        Invalidate();
    }
}

// While auto size is on and a picture is set, the requested width and height are replaced and only
// the position is obeyed. A picture of 32 by 32 asked to take 10, 10, 105, 105 ends up at 10, 10,
// 32, 32.
void TImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (autoSize_ && !picture_.isNull()) {
        const QSize s = picture_.deviceIndependentSize().toSize();
        AWidth = s.width();
        AHeight = s.height();
    }
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Passes the current bounds on and relies on SetBounds to put in the picture's size, so the rule
// is kept in one place.
void TImage::AdjustSize() {
    if (autoSize_ && !picture_.isNull()) {
        SetBounds(Left(), Top(), Width(), Height());
    }
}

} // namespace vcl
