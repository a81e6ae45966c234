/*
 * Draws a status bar, lays out its panels and describes them to screen readers. Panel setters
 * report to TStatusBar, which repaints and, when accessibility is active, sends an event; the
 * widget then reads texts and rectangles back through its owner pointer while painting. Painting
 * and accessibility share ItemCount, ItemText and ItemRect, so both see one item in simple mode
 * and the panels otherwise. Resizes of the bar or its window also lead to PlaceSizeGrip, which
 * keeps the grip in the corner.
 */
#include "platform/vcl/StatusBar.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSizeGrip>
#include <algorithm>
#include <functional>

namespace vcl {

namespace {

constexpr int kHeightAt96Dpi = 19;
constexpr int kTextMargin = 3;

// The classic sunken frame of one panel: shadow on top and left, highlight below and right.
void SunkenFrame(QPainter& p, const QRect& r, const QPalette& pal) {
    // Below two pixels the opposite edges would fall on the same line.
    if (r.width() < 2 || r.height() < 2) {
        return;
    }
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    // The light lines come second, so they win the two corner pixels shared with the dark ones,
    // top right and bottom left.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

Qt::Alignment HorizontalAlignment(TAlignment a) {
    switch (a) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

// Paints the bar from its control's state. `owner` is cleared before the control goes.
class StatusBarWidget : public QWidget {
    Q_OBJECT
public:
    StatusBarWidget() { setAutoFillBackground(true); }
    TStatusBar* owner = nullptr;

    // What the bar shows as separate items: one in simple mode, else the panels.
    int ItemCount() const {
        // Events can still arrive after the control has cleared owner; the bar then has no items,
        // and the index checks below turn every request away.
        if (owner == nullptr) {
            return 0;
        }
        return owner->SimplePanel() ? 1 : owner->Panels().Count();
    }
    QString ItemText(int index) const {
        if (owner == nullptr || index < 0 || index >= ItemCount()) {
            return {};
        }
        return owner->SimplePanel() ? owner->SimpleText() : owner->Panels()[index]->Text();
    }
    QRect ItemRect(int index) const {
        if (owner == nullptr || index < 0 || index >= ItemCount()) {
            return {};
        }
        // Simple mode uses the whole widget, whatever panels exist.
        return owner->SimplePanel() ? rect() : owner->PanelRect(index);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (owner == nullptr) {
            return;
        }
        QPainter p(this);
        p.setClipRegion(event->region());
        const QPalette& pal = palette();
        for (int i = 0; i < ItemCount(); ++i) {
            const QRect r = ItemRect(i);
            if (r.isEmpty() || !event->region().intersects(r)) {
                continue;
            }
            // Simple text has no frame and stays left-aligned; only panels carry an alignment of
            // their own.
            Qt::Alignment align = Qt::AlignLeft;
            if (!owner->SimplePanel()) {
                SunkenFrame(p, r, pal);
                align = HorizontalAlignment(owner->Panels()[i]->Alignment());
            }
            const QString text = ItemText(i);
            if (text.isEmpty()) {
                continue;
            }
            // Keeps the text off the frame: a panel covering x 0 to 49 and y 0 to 18 leaves x 3 to
            // 46 and y 1 to 17.
            const QRect inner = r.adjusted(kTextMargin, 1, -kTextMargin, -1);
            // The narrower clip must be undone after each panel. Clips intersect, so without the
            // restore the next panel would be cut to nothing.
            p.save();
            p.setClipRect(inner, Qt::IntersectClip);
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(inner, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine),
                       text);
            p.restore();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (owner != nullptr) {
            owner->WidgetResized();
        }
    }
};

// One panel as a screen reader sees it: static text with the panel's rectangle. Not
// backed by a QObject, so it reads the bar's state live through its index.
class StatusPanelAccessible : public QAccessibleInterface {
public:
    StatusPanelAccessible(StatusBarWidget* bar, int index) : bar_(bar), index_(index) {}

    // The index names a position, not a certain panel: after the first of three panels is deleted,
    // index 0 reads the former second one and index 2 becomes invalid.
    bool isValid() const override { return bar_ && index_ < bar_->ItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && bar_ ? bar_->ItemText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!bar_) {
            return {};
        }
        const QRect r = bar_->ItemRect(index_);
        // ItemRect is in the bar's coordinates, while accessibility wants screen coordinates.
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (!bar_ || !bar_->isVisible() || bar_->ItemRect(index_).isEmpty()) {
            s.invisible = true;
        }
        return s;
    }

private:
    QPointer<StatusBarWidget> bar_;
    int index_;
};

// The bar as a screen reader sees it: a status bar whose children are its panels.
class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(StatusBarWidget* w)
        : QAccessibleWidget(w, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override {
        // Registered interfaces belong to Qt's accessibility cache and have no QObject whose end
        // would remove them, so the bar deletes them by id.
        for (QAccessible::Id id : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Bar()->ItemCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Fills the list in order up to the index asked for, so that a slot's number is also its
        // panel's index: asking first for child 2 creates 0, 1 and 2. Existing entries are reused,
        // which keeps their ids stable for the reader.
        while (static_cast<int>(children_.size()) <= index) {
            auto* panel = new StatusPanelAccessible(Bar(), static_cast<int>(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(panel));
        }
        return QAccessible::accessibleInterface(children_[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        for (size_t i = 0; i < children_.size(); ++i) {
            if (QAccessible::accessibleInterface(children_[i]) == iface) {
                // The list doesn't shrink with the panels, so an interface past the current count
                // is no longer reported as a child.
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (Bar()->ItemRect(i).contains(local)) {
                return child(i);
            }
        }
        return nullptr;
    }

private:
    StatusBarWidget* Bar() const { return static_cast<StatusBarWidget*>(widget()); }
    mutable std::vector<QAccessible::Id> children_;
};

namespace {

// Runs a function whenever the watched window is resized or changes state.
class WindowSizeWatcher : public QObject {
public:
    explicit WindowSizeWatcher(std::function<void()> changed) : changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) {
            changed_();
        }
        // False lets the window go on to handle the event itself.
        return false;
    }

private:
    std::function<void()> changed_;
};

} // namespace

namespace {

QAccessibleInterface* StatusBarAccessibleFactory(const QString&, QObject* object) {
    // Matches the exact class only; nullptr leaves other objects to Qt's remaining factories.
    if (object != nullptr && object->metaObject() == &StatusBarWidget::staticMetaObject) {
        return new StatusBarAccessible(static_cast<StatusBarWidget*>(object));
    }
    return nullptr;
}

void InstallAccessibleFactory() {
    // The static's initialiser runs once, however many bars are built.
    static const bool installed = [] {
        QAccessible::installFactory(StatusBarAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

void TStatusPanel::SetText(const QString& value) {
    if (value == text_) {
        return;
    }
    text_ = value;
    owner_.bar_.PanelTextChanged(Index());
}

void TStatusPanel::SetWidth(int value) {
    if (value == width_) {
        return;
    }
    width_ = value;
    // A new width moves all panels to the right of this one, so the whole bar is repainted, not
    // just one rectangle.
    owner_.bar_.PanelsChanged();
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) {
        return;
    }
    alignment_ = value;
    owner_.bar_.PanelTextChanged(Index());
}

int TStatusPanel::Index() const {
    const auto& items = owner_.items_;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    // PanelTextChanged ignores -1, so a panel that isn't in the list triggers no repaint.
    return -1;
}

TStatusPanel* TStatusPanels::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    return items_[static_cast<size_t>(index)].get();
}

TStatusPanel* TStatusPanels::Add() {
    items_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(*this)));
    bar_.PanelsChanged();
    // The list owns the panel. The pointer stays good while others are added, since the vector
    // moves only the unique_ptrs, and ends with Delete or Clear.
    return items_.back().get();
}

void TStatusPanels::Delete(int index) {
    // Called only for its range check, which throws before erase could get a bad iterator.
    Items(index);
    items_.erase(items_.begin() + index);
    bar_.PanelsChanged();
}

void TStatusPanels::Clear() {
    if (items_.empty()) {
        return;
    }
    items_.clear();
    bar_.PanelsChanged();
}

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, new StatusBarWidget), panels_(*this) {
    InstallAccessibleFactory();
    auto* w = static_cast<StatusBarWidget*>(Widget());
    // Set before the resize below, as the widget's handlers reach the control through it.
    w->owner = this;
    // Scales to the screen's resolution, with 48 added to round to nearest: 19 at 96 dpi, and (19
    // * 144 + 48) / 96 = 29 at 144 dpi.
    const int height = (kHeightAt96Dpi * w->logicalDpiY() + 48) / 96;
    w->resize(w->width(), height);
    SetColor(w->palette().color(QPalette::Button));
    grip_ = new QSizeGrip(w);
    // Must exist before PlaceSizeGrip, which may install it on the window.
    gripWatcher_ = std::make_unique<WindowSizeWatcher>([this] { PlaceSizeGrip(); });
    PlaceSizeGrip();
    SetAlign(TAlign::alBottom);
}

TStatusBar::~TStatusBar() {
    // The widget may already be gone with its parent's.
    if (auto* w = static_cast<StatusBarWidget*>(Widget())) {
        w->owner = nullptr;
    }
}

void TStatusBar::SetSimplePanel(bool value) {
    if (value == simplePanel_) {
        return;
    }
    simplePanel_ = value;
    // The number of items may change here, so readers are told of a reorder, not of a new name.
    PanelsChanged();
}

void TStatusBar::SetSimpleText(const QString& value) {
    if (value == simpleText_) {
        return;
    }
    simpleText_ = value;
    // In panel mode index 0 would mean the first panel, so the text is only kept for later.
    if (simplePanel_) {
        PanelTextChanged(0);
    }
}

void TStatusBar::SetSizeGrip(bool value) {
    if (value == sizeGrip_) {
        return;
    }
    sizeGrip_ = value;
    PlaceSizeGrip();
}

QRect TStatusBar::PanelRect(int index) const {
    if (index < 0 || index >= panels_.Count()) {
        return {};
    }
    int left = 0;
    for (int i = 0; i < index; ++i) {
        left += panels_[i]->Width();
    }
    // The last panel ignores its own width and runs to the bar's right edge. With widths 50 and 80
    // in a bar of 300, panel 1 covers x 50 to 299. If the earlier panels already fill the bar,
    // nothing is left and the result is empty.
    const int right = index == panels_.Count() - 1 ? Width() : left + panels_[index]->Width();
    if (right <= left) {
        return {};
    }
    // QRect's corner points are inclusive, hence the minus one.
    return QRect(QPoint(left, 0), QPoint(right - 1, Height() - 1));
}

void TStatusBar::Resize() {
    if (OnResize) {
        OnResize(this);
    }
}

void TStatusBar::PanelTextChanged(int index) {
    auto* w = static_cast<StatusBarWidget*>(Widget());
    // The count is that of the items on show, so in simple mode an index above 0 is dropped.
    if (w == nullptr || index < 0 || index >= w->ItemCount()) {
        return;
    }
    w->update(w->ItemRect(index));
    if (QAccessible::isActive()) {
        if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w)) {
            // Asking for the child also creates and registers it if needed, so the event has an
            // interface to name.
            if (QAccessibleInterface* panel = bar->child(index)) {
                QAccessibleEvent event(panel, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

void TStatusBar::PanelsChanged() {
    if (Widget() == nullptr) {
        return;
    }
    Widget()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(Widget(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void TStatusBar::WidgetResized() {
    // The grip comes first, as it must follow the size even while loading, when OnResize is held
    // back.
    PlaceSizeGrip();
    if (Loading() || (Owner() != nullptr && Owner()->Loading())) {
        return;
    }
    if (HandlersGuarded()) {
        RunGuarded(this, [this] { Resize(); });
    } else {
        Resize();
    }
}

void TStatusBar::PlaceSizeGrip() {
    if (!grip_) {
        return;
    }
    const QSize hint = grip_->sizeHint();
    // The grip is a square no taller than the bar: a hint of 13 in a bar of 300 by 19 puts it at
    // (287, 6).
    const int side = std::min(hint.height(), Height());
    grip_->setGeometry(Width() - side, Height() - side, side, side);
    // A maximised window cannot be sized, so it shows no grip. The window's own resizes
    // tell of its state changes, also when the bar keeps its size.
    QWidget* window = Widget()->window();
    // A bar without a parent is its own window and has nothing to watch. When the bar has moved to
    // another window, the filter leaves the old one first, so that only the current window
    // triggers the call.
    if (window != Widget() && window != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(gripWatcher_.get());
        }
        watchedWindow_ = window;
        window->installEventFilter(gripWatcher_.get());
    }
    const TForm* form = GetParentForm(this);
    // Without a parent form there is no window state to ask, and sizeGrip_ alone decides.
    grip_->setVisible(sizeGrip_ && (form == nullptr || form->WindowState() != wsMaximized));
}

} // namespace vcl

#include "StatusBar.moc"
