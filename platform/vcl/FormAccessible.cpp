/*
 * Gives assistive technology a view of the form window and of the menu bar in its frame, which has
 * no QObject of its own for Qt to query. The factory answers for a form window with an interface
 * that lists the bar ahead of the child widgets; the bar in turn makes an interface for each item
 * when asked. No menu data is kept: an answer is looked up afresh from window to form to menu, so
 * it follows menu changes. The notify functions tell listeners when to ask again, and do nothing
 * while none is active.
 */
#include "platform/vcl/FormAccessible.h"

#include "platform/vcl/FormMenuBar.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/Menus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <memory>
#include <vector>

namespace vcl {

namespace {

// An interface with no QObject behind it, known to Qt's cache for as long as this holds it.
class RegisteredAccessible {
public:
    // Qt's cache owns the interface from here on; this object keeps just the id and must not
    // delete the pointer itself.
    explicit RegisteredAccessible(QAccessibleInterface* iface)
        : id_(QAccessible::registerAccessibleInterface(iface)) {}
    // Drops the cache entry and deletes the interface with it, so a pointer from Get() must not
    // outlive this object.
    ~RegisteredAccessible() { QAccessible::deleteAccessibleInterface(id_); }
    // A copy would delete the same id twice.
    RegisteredAccessible(const RegisteredAccessible&) = delete;
    RegisteredAccessible& operator=(const RegisteredAccessible&) = delete;

    QAccessibleInterface* Get() const { return QAccessible::accessibleInterface(id_); }

private:
    QAccessible::Id id_;
};

// Moves a rectangle measured from the window's top left corner to screen coordinates. With the
// window at (100, 50), a rectangle starting at (4, 23) starts at (104, 73) on the screen.
QRect ToScreen(const QWidget& window, const TRect& r) {
    return r.ToQRect().translated(window.mapToGlobal(QPoint(0, 0)));
}

class MenuBarAccessible;

// One item of the menu bar. It reads the menu live through its index, so it never holds
// an item that may be freed.
class MenuBarItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The bar is held by plain reference: it owns its items through its list, so it outlives them.
    MenuBarItemAccessible(TFormWindow* window, const MenuBarAccessible& bar, int index)
        : window_(window), bar_(bar), index_(index) {}

    // When the menu shrinks below this index the item turns invalid; if it grows again, the same
    // interface is valid once more.
    bool isValid() const override { return Item() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    // The popup counts as a child just while it is open from this item.
    int childCount() const override { return Popup() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QMenu* popup = Popup();
        return index == 0 && popup != nullptr ? QAccessible::queryAccessibleInterface(popup)
                                              : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* popup = Popup();
        // Compared by the QMenu behind the interface, because the popup's interface is Qt's own
        // and not one made here.
        return child != nullptr && popup != nullptr && child->object() == popup ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QMenu* popup = Popup();
        // A popup is a top-level window, so its geometry is already in screen coordinates, as x
        // and y are.
        return popup != nullptr && popup->geometry().contains(x, y) ? child(0) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const TMenuItem* item = Item();
        if (item == nullptr) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return item->IsLine() ? QString() : StripHotkey(item->Caption());
        case QAccessible::Accelerator:
            return KeyBinding();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        IFormHost* form = Form();
        // Form() is null once the window is gone, so a form found here also proves that window_
        // can be dereferenced.
        return form != nullptr ? ToScreen(*window_, form->MenuBar().ItemRect(index_)) : QRect();
    }
    QAccessible::Role role() const override {
        const TMenuItem* item = Item();
        return item != nullptr && item->IsLine() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const TMenuItem* item = Item();
        IFormHost* form = Form();
        if (item == nullptr || form == nullptr) {
            s.invalid = true;
            return s;
        }
        // An empty rectangle means the bar gives the item no place, so it is reported invisible
        // even in a visible window.
        if (!window_->isVisible() || form->MenuBar().ItemRect(index_).IsEmpty()) {
            s.invisible = true;
        }
        if (item->IsLine() || !item->Enabled()) {
            s.disabled = true;
        }
        if (item->Count() > 0) {
            s.hasPopup = true;
        }
        if (item->Checked()) {
            s.checkable = true;
            s.checked = true;
        }
        // The open item stands in for keyboard focus. It may be open without a popup, and is then
        // focused but not expanded.
        if (form->MenuBar().OpenItem() == index_) {
            s.focused = true;
            s.expanded = Popup() != nullptr;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The cast to the action base is needed before the conversion to void*: with two base
        // classes the action part lies at another address than the object's start.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    // This list is also the gate for doAction and keyBindingsForAction: a separator, hidden or
    // disabled item offers no action, so it can neither be pressed nor show a key.
    QStringList actionNames() const override {
        const TMenuItem* item = Item();
        if (item == nullptr || item->IsLine() || !item->Visible() || !item->Enabled()) {
            return {};
        }
        QStringList names{pressAction()};
        if (item->Count() > 0) {
            names << showMenuAction();
        }
        return names;
    }
    // Both actions are the click: it opens the popup, or closes it when it is open.
    void doAction(const QString& actionName) override {
        if (actionNames().contains(actionName)) {
            // Form() needs no null check: a non-empty action list means Item() found an item, and
            // that takes a form.
            Form()->MenuBar().Press(index_);
        }
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        const QString key = KeyBinding();
        if (key.isEmpty() || !actionNames().contains(actionName)) {
            return {};
        }
        return {key};
    }

private:
    IFormHost* Form() const { return window_ ? window_->Form() : nullptr; }
    // Follows window, form and menu on each call and gives null if one is missing or the index is
    // past the end. Just the upper bound is tested, since the bar creates items with indexes from
    // 0 up.
    TMenuItem* Item() const {
        IFormHost* form = Form();
        if (form == nullptr || form->Menu() == nullptr) {
            return nullptr;
        }
        const TMenuItem& root = form->Menu()->Items();
        return index_ < root.Count() ? root.Items(index_) : nullptr;
    }
    // The bar has one open item at a time, so its popup belongs to this item only if the indexes
    // match.
    QMenu* Popup() const {
        IFormHost* form = Form();
        return form != nullptr && form->MenuBar().OpenItem() == index_ ? form->MenuBar().OpenPopup()
                                                                       : nullptr;
    }
    // The key the form's menu shortcuts answer to: Alt and the access key.
    QString KeyBinding() const {
        const TMenuItem* item = Item();
        const QChar key = item != nullptr ? item->AccessKey() : QChar();
        if (key.isNull()) {
            return {};
        }
        // Goes through QKeySequence to get the platform's own spelling: the access key f becomes
        // "Alt+F", which is then parsed and written out as native text.
        return QKeySequence(QStringLiteral("Alt+") + key.toUpper())
            .toString(QKeySequence::NativeText);
    }

    // Becomes null by itself when the window is destroyed, so an interface still held by a client
    // answers as invalid.
    QPointer<TFormWindow> window_;
    const MenuBarAccessible& bar_;
    int index_;
};

// The menu bar in the form's frame; its children are the items of the menu's root.
class MenuBarAccessible : public QAccessibleInterface {
public:
    explicit MenuBarAccessible(TFormWindow* window) : window_(window) {}

    bool isValid() const override { return Form() != nullptr && Form()->Menu() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
    }
    int childCount() const override {
        IFormHost* form = Form();
        return form != nullptr && form->Menu() != nullptr ? form->Menu()->Items().Count() : 0;
    }
    // Creates item interfaces up to the one asked for, so that position in the list equals menu
    // index. Asking for child 2 first creates 0, 1 and 2; a later call for 1 finds it ready.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        while (static_cast<int>(items_.size()) <= index) {
            items_.push_back(std::make_unique<RegisteredAccessible>(
                new MenuBarItemAccessible(window_.data(), *this, static_cast<int>(items_.size()))));
        }
        return items_[static_cast<size_t>(index)]->Get();
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i]->Get() == iface) {
                // The list does not shrink with the menu. If five interfaces exist and the menu
                // now has three items, those at 3 and 4 are no longer children and give -1.
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        IFormHost* form = Form();
        if (form == nullptr) {
            return nullptr;
        }
        for (int i = 0; i < childCount(); ++i) {
            // Item rectangles are measured in the window, the point on the screen, so each is
            // moved before the test.
            if (ToScreen(*window_, form->MenuBar().ItemRect(i)).contains(x, y)) {
                return child(i);
            }
        }
        return nullptr;
    }

    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        IFormHost* form = Form();
        return form != nullptr ? ToScreen(*window_, form->MenuBarRect()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuBar; }
    QAccessible::State state() const override {
        QAccessible::State s;
        IFormHost* form = Form();
        if (form == nullptr) {
            s.invalid = true;
        } else if (!window_->isVisible() || form->MenuBarRect().IsEmpty()) {
            s.invisible = true;
        }
        return s;
    }

private:
    IFormHost* Form() const { return window_ ? window_->Form() : nullptr; }

    QPointer<TFormWindow> window_;
    // Mutable because the const child() fills it on demand. Destroying the list unregisters the
    // items.
    mutable std::vector<std::unique_ptr<RegisteredAccessible>> items_;
};

QAccessibleInterface* MenuBarItemAccessible::parent() const {
    // Defined after the bar's class because the conversion to its base needs the full type. The
    // const_cast is there because Qt's signature wants a non-const pointer.
    return const_cast<MenuBarAccessible*>(&bar_);
}

// Where a form window keeps the role it was given.
constexpr char kRoleProperty[] = "vclAccessibleRole";

// The form window: the menu bar first (while the form has a menu), then the child
// widgets, the client area among them.
class FormAccessible : public QAccessibleWidget {
public:
    // A window to assistive technology, not a filler, though its widget draws the frame.
    explicit FormAccessible(TFormWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    bool HasBar() const {
        IFormHost* form = Window()->Form();
        return form != nullptr && form->Menu() != nullptr;
    }
    // Made on first use and then kept, even if the form loses its menu. HasBar(), not the
    // existence of this object, decides whether the bar is listed.
    QAccessibleInterface* Bar() const {
        if (!bar_) {
            bar_ = std::make_unique<RegisteredAccessible>(new MenuBarAccessible(Window()));
        }
        return bar_->Get();
    }

    QAccessible::Role role() const override {
        // An unset property gives an invalid QVariant, and the role from the constructor, a
        // window, applies.
        const QVariant given = widget()->property(kRoleProperty);
        return given.isValid() ? static_cast<QAccessible::Role>(given.toInt())
                               : QAccessibleWidget::role();
    }

    int childCount() const override { return QAccessibleWidget::childCount() + Offset(); }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && HasBar()) {
            return Bar();
        }
        // With a bar, index 1 is the first child widget, 1 - 1 = 0; without one, index 0 is.
        return QAccessibleWidget::child(index - Offset());
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        if (iface == nullptr) {
            return -1;
        }
        // The bar is looked for first because it is no widget and the base class would not find
        // it.
        if (bar_ && iface == bar_->Get()) {
            return HasBar() ? 0 : -1;
        }
        const int i = QAccessibleWidget::indexOfChild(iface);
        return i < 0 ? -1 : i + Offset();
    }

private:
    // The constructor takes nothing but a TFormWindow, so the static cast holds.
    TFormWindow* Window() const { return static_cast<TFormWindow*>(widget()); }
    int Offset() const { return HasBar() ? 1 : 0; }

    mutable std::unique_ptr<RegisteredAccessible> bar_;
};

// Returning null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* FormAccessibleFactory(const QString&, QObject* object) {
    if (object != nullptr && object->isWidgetType()) {
        if (auto* window = dynamic_cast<TFormWindow*>(object)) {
            return new FormAccessible(window);
        }
    }
    return nullptr;
}

// The form window's interface, when assistive technology is listening.
FormAccessible* Listening(TFormWindow& window) {
    // Tested before the query so that no interfaces are built while nobody listens.
    if (!QAccessible::isActive()) {
        return nullptr;
    }
    return dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(&window));
}

} // namespace

void InstallFormAccessibleFactory() {
    // The static's initialiser runs once, however often the function is called.
    static const bool installed = [] {
        QAccessible::installFactory(FormAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void SetFormAccessibleRole(QWidget* window, QAccessible::Role role) {
    window->setProperty(kRoleProperty, static_cast<int>(role));
}

void NotifyMenuBarChanged(TFormWindow& window) {
    FormAccessible* form = Listening(window);
    if (form == nullptr) {
        return;
    }
    // Sent whether or not a bar exists now, since the change may be that the window's child list
    // just lost it.
    QAccessibleEvent children(&window, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&children);
    if (form->HasBar()) {
        QAccessibleEvent items(form->Bar(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&items);
    }
}

void NotifyMenuBarItemChanged(TFormWindow& window, int index) {
    FormAccessible* form = Listening(window);
    if (form == nullptr || !form->HasBar()) {
        return;
    }
    // An index outside the menu, such as -1, gives null and ends the call.
    QAccessibleInterface* item = form->Bar()->child(index);
    if (item == nullptr) {
        return;
    }
    // These flags name the states that changed, not their new values; a listener reads those from
    // the item's state(), for opening and closing alike.
    QAccessible::State changed;
    changed.focused = true;
    changed.expanded = true;
    QAccessibleStateChangeEvent state(item, changed);
    QAccessible::updateAccessibility(&state);
    // The open popup is the item's child.
    QAccessibleEvent children(item, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&children);
}

} // namespace vcl
