/*
 * Keeps a tree of menu items and turns a branch of it into a QMenu on demand. A change to an item
 * or to the tree climbs the parent links to the root, whose root_ names the menu, and the menu
 * passes it to the form showing it; a tree without a menu changes silently. Popups are snapshots:
 * FillPopup copies captions, states and hints, and command actions carry the address of their
 * item, so later changes do not reach a popup already built.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/FormHost.h"
#include "platform/vcl/HandlerGuard.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace vcl {

QString StripHotkey(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A pair yields one "&" and skips its second half, so "A&&B" gives "A&B"; a single
            // mark, even at the end, is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// The item leaves its parent last, and Remove() then notifies the menu, which by that time no
// longer finds this item in the tree.
TMenuItem::~TMenuItem() {
    // Children owned elsewhere only lose their parent.
    for (TMenuItem* child : items_) {
        child->parent_ = nullptr;
    }
    items_.clear();
    if (parent_ != nullptr) {
        parent_->Remove(this);
    }
}

// Like the setters below, ignores an equal value, so the form is not told of a change that did not
// happen.
void TMenuItem::SetCaption(const QString& v) {
    if (v == caption_) {
        return;
    }
    caption_ = v;
    Changed();
}

QChar TMenuItem::AccessKey() const {
    // Stops one short of the end, so a trailing "&" gives no key. Pairs are skipped whole:
    // "A&&B&C" gives c.
    for (qsizetype i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] == '&') {
            if (caption_[i + 1] == '&') {
                ++i;
                continue;
            }
            return caption_[i + 1].toLower();
        }
    }
    return {};
}

void TMenuItem::SetEnabled(bool v) {
    if (v == enabled_) {
        return;
    }
    enabled_ = v;
    Changed();
}

void TMenuItem::SetVisible(bool v) {
    if (v == visible_) {
        return;
    }
    visible_ = v;
    Changed();
}

void TMenuItem::SetChecked(bool v) {
    if (v == checked_) {
        return;
    }
    checked_ = v;
    Changed();
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item == nullptr || item == this) {
        return;
    }
    // Checked before anything is unlinked, so the throw leaves both trees as they were. A cycle
    // would make the upward walks in Menu() and Contains() endless.
    for (const TMenuItem* p = this; p != nullptr; p = p->parent_) {
        if (p == item) {
            throw Exception(QStringLiteral("A menu item cannot hold its own parent"));
        }
    }
    if (item->parent_ != nullptr) {
        item->parent_->Remove(item);
    }
    // Clamped after the removal, because moving an item within one parent shortens the list first:
    // adding the first of three children again asks for index 3, which becomes 2, the new end.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed();
}

// Only unlinks; the item lives on with its owner. An item that is not a direct child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) {
        return;
    }
    items_.erase(it);
    item->parent_ = nullptr;
    Changed();
}

// Climbs to the top item; root_ is set only on a menu's own root, so a detached branch gives
// nullptr.
TMainMenu* TMenuItem::Menu() const {
    const TMenuItem* top = this;
    while (top->parent_ != nullptr) {
        top = top->parent_;
    }
    return top->root_;
}

void TMenuItem::Changed() {
    if (TMainMenu* m = Menu()) {
        m->Changed();
    }
}

// Does nothing without a handler, and also when no reporter is installed: the handler is then not
// run at all.
void TMenuItem::Click() {
    if (OnClick && HandlersGuarded()) {
        RunGuarded(this, [this] { OnClick(this); });
    }
}

// The root is a member, so it gets no owner that could delete it.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), items_(nullptr) {
    items_.root_ = this;
}

// The form lets go first, while the items still exist. Clearing root_ then makes Menu() give
// nullptr for items still in the tree.
TMainMenu::~TMainMenu() {
    if (form_ != nullptr) {
        form_->SetMenu(nullptr);
    }
    items_.root_ = nullptr;
}

void TMainMenu::Changed() {
    if (form_ != nullptr) {
        form_->MenuChanged();
    }
}

// Climbs from item, so item must be a live object; null gives false, and the root itself counts as
// contained.
bool TMainMenu::Contains(const TMenuItem* item) const {
    for (const TMenuItem* p = item; p != nullptr; p = p->parent_) {
        if (p == &items_) {
            return true;
        }
    }
    return false;
}

// Calls itself for submenus. Hidden items are left out, so positions in the popup can differ from
// indexes in the tree.
void TMainMenu::FillPopup(QMenu& popup, const TMenuItem& item) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem* child = item.Items(i);
        if (!child->Visible()) {
            continue;
        }
        if (child->IsLine()) {
            popup.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (child->Count() > 0) {
            QMenu* sub = popup.addMenu(child->Caption());
            FillPopup(*sub, *child);
            action = sub->menuAction();
        } else {
            action = popup.addAction(child->Caption());
            // Read back by TMenuPopupLoop::Chosen(); the action does not own the item.
            action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(child)));
        }
        action->setEnabled(child->Enabled());
        if (child->Checked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // The lambda holds its own copy of the hint, so hovering does not touch an item that may
        // have been destroyed while the popup is open.
        const QString hint = child->Hint();
        QObject::connect(action, &QAction::hovered, &popup,
                         [hint] { AppServices()->SetHint(GetLongHint(hint)); });
    }
}

} // namespace vcl
