/*
 * Wraps Qt widgets as controls that keep their own parent, font, visibility and alignment state.
 * Each control stores its address on its widget, which lets FromWidget find the way back. A
 * container lists its children in insertion order and docks them inside its client widget. Changes
 * to a child's parent, visibility or alignment, and resizes of the client, all end in
 * AlignControls, which sets widget geometry directly and so does not re-enter SetBounds.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/Screen.h"

#include <QEvent>
#include <algorithm>

namespace vcl {

namespace {

constexpr const char* kControlProperty = "vclControl";

// Realigns a container whenever its client widget changes size.
class ResizeWatcher : public QObject {
public:
    // The client is the QObject parent, so Qt deletes the watcher together with the widget it
    // filters.
    ResizeWatcher(TWinControl* owner, QWidget* client) : QObject(client), owner_(owner) {
        client->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == parent()) {
            owner_->AlignControls();
        }
        // False lets the resize continue to the widget itself.
        return false;
    }

private:
    TWinControl* owner_;
};

} // namespace

// The widget must not be null; the control deletes it in its destructor.
TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget) {
    widget_->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    font_ = widget_->font();
    color_ = widget_->palette().color(widget_->backgroundRole());
}

TControl::~TControl() {
    // Leaves the parent's list first, so the parent cannot lay out a control that is being
    // destroyed.
    if (parent_ != nullptr) {
        parent_->RemoveControl(this);
    }
    // Qt may already have deleted the widget along with its parent widget. Otherwise the property
    // is cleared before the delete, so FromWidget finds no dying control.
    if (widget_) {
        widget_->setProperty(kControlProperty, QVariant());
        delete widget_.data();
    }
}

// Only the given widget is examined, not its ancestors; null or an unmarked widget gives null.
TControl* TControl::FromWidget(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    QVariant v = widget->property(kControlProperty);
    if (!v.isValid()) {
        return nullptr;
    }
    return reinterpret_cast<TControl*>(v.value<quintptr>());
}

void TControl::SetName(const QString& value) {
    TComponent::SetName(value);
    if (widget_) {
        widget_->setObjectName(value);
    }
}

void TControl::SetParent(TWinControl* value) {
    if (value == parent_) {
        return;
    }
    // Read before reparenting, because QWidget::setParent moves the widget to the new parent's
    // origin.
    const QRect r = widget_->geometry();
    if (parent_ != nullptr) {
        parent_->RemoveControl(this);
    }
    parent_ = value;
    if (parent_ != nullptr) {
        widget_->setParent(parent_->ClientWidget());
        widget_->setGeometry(r);
        // Comes after the widget has moved, since the tab order set up here needs widgets in the
        // same window.
        parent_->InsertControl(this);
        if (parentFont_) {
            widget_->setFont(parent_->Font());
            font_ = parent_->Font();
        }
        // Changing the parent hides a widget in Qt, so the stored visibility has to be applied
        // again.
        widget_->setVisible(visible_);
        parent_->AlignControls();
    } else {
        widget_->setParent(nullptr);
    }
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}
int TControl::ClientWidth() const {
    return Width();
}
int TControl::ClientHeight() const {
    return Height();
}

void TControl::SetLeft(int v) {
    SetBounds(v, Top(), Width(), Height());
}
void TControl::SetTop(int v) {
    SetBounds(Left(), v, Width(), Height());
}
void TControl::SetWidth(int v) {
    SetBounds(Left(), Top(), v, Height());
}
void TControl::SetHeight(int v) {
    SetBounds(Left(), Top(), Width(), v);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    widget_->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
    // An aligned control is docked again at once: an alTop control keeps a new height, but its
    // position and width return to what the container dictates.
    if (parent_ != nullptr && align_ != TAlign::alNone) {
        parent_->AlignControls();
    }
}

void TControl::SetVisible(bool v) {
    visible_ = v;
    // Without a parent only the flag is kept, as showing the widget would open it as a separate
    // window. SetParent applies the flag later.
    if (parent_ != nullptr) {
        widget_->setVisible(v);
        parent_->AlignControls();
    }
}

bool TControl::Enabled() const {
    return widget_->isEnabled();
}
void TControl::SetEnabled(bool v) {
    widget_->setEnabled(v);
}

void TControl::SetAlign(TAlign v) {
    if (v == align_) {
        return;
    }
    align_ = v;
    if (parent_ != nullptr) {
        parent_->AlignControls();
    }
}

void TControl::SetCursor(TCursor v) {
    cursor_ = v;
    if (v == crDefault) {
        widget_->unsetCursor();
    } else if (Screen != nullptr) {
        widget_->setCursor(Screen->Cursors(v));
    }
}

void TControl::SetCaption(const QString& v) {
    if (v == caption_) {
        return;
    }
    caption_ = v;
    TextChanged();
}

void TControl::SetFont(const QFont& v) {
    font_ = v;
    // A font of its own cuts the control off from later changes of the parent's font, until
    // SetParentFont(true).
    parentFont_ = false;
    widget_->setFont(v);
    FontChanged();
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v && parent_ != nullptr) {
        ParentFontChanged(parent_->Font());
    }
}

void TControl::ParentFontChanged(const QFont& f) {
    font_ = f;
    widget_->setFont(f);
    FontChanged();
}

void TControl::SetColor(const QColor& v) {
    color_ = v;
    QPalette p = widget_->palette();
    p.setColor(widget_->backgroundRole(), v);
    widget_->setPalette(p);
    widget_->update();
}

void TControl::SetTabOrder(int v) {
    tabOrder_ = v;
    if (parent_ != nullptr) {
        parent_->UpdateTabOrder();
    }
}

void TControl::Invalidate() {
    widget_->update();
}
void TControl::Repaint() {
    widget_->repaint();
}

void TControl::Click() {
    if (OnClick) {
        RunGuarded(this, [this] { OnClick(this); });
    }
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {}

TWinControl::~TWinControl() {
    // Children owned elsewhere stay alive; they only lose their parent.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        // Keeps a surviving child from calling RemoveControl on a destroyed container in its own
        // destructor.
        c->parent_ = nullptr;
    }
}

void TWinControl::SetFont(const QFont& v) {
    TControl::SetFont(v);
    // The children sit in the client widget, which may differ from the outer one and then needs
    // the font as well.
    if (ClientWidget() != Widget()) {
        ClientWidget()->setFont(v);
    }
    for (TControl* c : controls_) {
        if (c->ParentFont()) {
            c->ParentFontChanged(v);
        }
    }
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
    if (resizeWatcher_ == nullptr) {
        resizeWatcher_ = new ResizeWatcher(this, ClientWidget());
    }
    UpdateTabOrder();
}

// Only the list changes here; the child's parent_ is left to the caller. An unknown control is
// ignored.
void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it != controls_.end()) {
        controls_.erase(it);
    }
}

void TWinControl::AlignControls() {
    QWidget* client = ClientWidget();
    if (client == nullptr) {
        return;
    }
    // The space still free, which each docked control shrinks. In a 200 by 100 client, an alTop
    // control 20 high leaves 80 rows, an alLeft one 50 wide then gets 50 by 80, and alClient the
    // remaining 150 by 80.
    QRect r = client->rect();
    auto place = [&](TAlign which) {
        for (TControl* c : controls_) {
            if (c->align_ != which || !c->visible_ || !c->widget_) {
                continue;
            }
            QWidget* w = c->widget_;
            switch (which) {
            case TAlign::alTop:
                w->setGeometry(r.left(), r.top(), r.width(), w->height());
                r.setTop(r.top() + w->height());
                break;
            case TAlign::alBottom:
                // QRect::bottom() is the last row inside, hence the +1: with rows 0 to 99 and a
                // height of 20, the control starts at row 80 and the free space ends at 79.
                w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                r.setBottom(r.bottom() - w->height());
                break;
            case TAlign::alLeft:
                w->setGeometry(r.left(), r.top(), w->width(), r.height());
                r.setLeft(r.left() + w->width());
                break;
            case TAlign::alRight:
                w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
                r.setRight(r.right() - w->width());
                break;
            case TAlign::alClient:
                // The free space is not reduced, so several alClient controls overlap in the same
                // rectangle. Oversized docked neighbours can make it negative, which is clamped to
                // zero.
                w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
                break;
            case TAlign::alNone:
                break;
            }
        }
    };
    // The order of the passes decides the corners: top and bottom take the full width before left
    // and right share the height between them. Within a pass, insertion order decides who is
    // outermost.
    place(TAlign::alTop);
    place(TAlign::alBottom);
    place(TAlign::alLeft);
    place(TAlign::alRight);
    place(TAlign::alClient);
}

void TWinControl::UpdateTabOrder() {
    std::vector<TControl*> ordered;
    for (TControl* c : controls_) {
        // A negative tab order leaves the control out of the chain.
        if (c->tabOrder_ >= 0 && c->widget_) {
            ordered.push_back(c);
        }
    }
    // Stable, so equal values keep insertion order: orders 2, 0, 0 visit the second child, the
    // third, then the first.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TControl* a, TControl* b) { return a->tabOrder_ < b->tabOrder_; });
    for (size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(ordered[i - 1]->widget_, ordered[i]->widget_);
    }
}

} // namespace vcl
