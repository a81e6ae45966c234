/*
 * Runs one menu-bar item's popup in a nested event loop and records how it ended. The constructor
 * fills the popup and filters its events; Run() tells the bar, blocks in exec() and tells the bar
 * again. Meanwhile the filter turns keys and pointer moves into a next item and closes the popup,
 * which makes exec() return. Afterwards Next(), NextByKey() and Chosen() hold the outcome, and
 * Chosen() reads an action owned by the popup, so it needs this object alive.
 */
#include "platform/vcl/MenuPopupLoop.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/MenuBarPopups.h"
#include "platform/vcl/Menus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace vcl {

// Paired with the destructor, so the menu loop also ends when an exception leaves the scope.
TMenuLoopScope::TMenuLoopScope() {
    AppServices()->BeginMenuLoop();
}

TMenuLoopScope::~TMenuLoopScope() {
    AppServices()->EndMenuLoop();
}

TMenuPopupLoop::TMenuPopupLoop(IMenuBarPopups& bar, const TMenuItem& root, int index,
                               bool fromKeyboard)
    : bar_(bar), root_(root), index_(index), popup_(&bar.PopupParent()),
      fromKeyboard_(fromKeyboard) {
    popup_.setObjectName(QStringLiteral("menuPopup"));
    // Uses root_ and index_, which are declared before popup_ and so already set.
    TMainMenu::FillPopup(popup_, *root_.Items(index_));
    popup_.installEventFilter(this);
    QObject::connect(&popup_, &QMenu::triggered, this, &TMenuPopupLoop::Triggered);
}

void TMenuPopupLoop::Run() {
    const TRect r = bar_.ItemRect(index_);
    bar_.PopupOpened(index_, popup_);
    if (fromKeyboard_) {
        // Once the popup is up: showing it would reset its highlighted item.
        QTimer::singleShot(0, &popup_, [this] { HighlightFirst(); });
    }
    {
        // The inner block ends the menu loop before the bar hears that the popup has closed.
        TMenuLoopScope loop;
        // Opens one pixel below the item's box: with the window at (200, 100), Left 10 and Bottom
        // 40, the popup goes to (210, 141).
        QAction* ended = popup_.exec(bar_.WindowOrigin() + QPoint(r.Left, r.Bottom + 1));
        // An action stored by Triggered() stays, since exec() may return null after the close()
        // made there.
        if (chosen_ == nullptr) {
            chosen_ = ended;
        }
    }
    // A press seen by the bar overrides the next item set by the filter.
    const int pressed = bar_.PopupClosed(index_);
    if (pressed >= 0) {
        next_ = pressed;
    }
}

void TMenuPopupLoop::HighlightFirst() {
    for (QAction* a : popup_.actions()) {
        if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
            popup_.setActiveAction(a);
            return;
        }
    }
}

// FillPopup stores the item's address in command actions only; an action that opens a submenu has
// no data, which reads as 0 and gives nullptr.
TMenuItem* TMenuPopupLoop::Chosen() const {
    return chosen_ != nullptr ? reinterpret_cast<TMenuItem*>(chosen_->data().value<quintptr>())
                              : nullptr;
}

bool TMenuPopupLoop::eventFilter(QObject* watched, QEvent* event) {
    (void)watched;
    switch (event->type()) {
    case QEvent::KeyPress:
        return KeyPressed(static_cast<const QKeyEvent&>(*event));
    case QEvent::MouseMove:
        return PointerEvent(static_cast<const QMouseEvent&>(*event), false);
    case QEvent::MouseButtonPress:
        return PointerEvent(static_cast<const QMouseEvent&>(*event), true);
    default:
        return false;
    }
}

bool TMenuPopupLoop::KeyPressed(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Left) {
        GoOnWith(Neighbour(-1), true);
        return true;
    }
    // With a submenu under the highlight, Right is left to the popup, which opens it.
    if (e.key() == Qt::Key_Right &&
        (popup_.activeAction() == nullptr || popup_.activeAction()->menu() == nullptr)) {
        GoOnWith(Neighbour(1), true);
        return true;
    }
    return false;
}

bool TMenuPopupLoop::PointerEvent(const QMouseEvent& e, bool press) {
    const QPoint g = e.globalPosition().toPoint();
    if (popup_.rect().contains(popup_.mapFromGlobal(g))) {
        return false;
    }
    const int over = bar_.ItemAt(g - bar_.WindowOrigin());
    if (over == index_ && press) {
        // A click on the open item closes its menu.
        popup_.close();
        return true;
    }
    if (over >= 0 && over != index_) {
        GoOnWith(over, false);
        return true;
    }
    // Outside the popup and off other items the event stays with QMenu, which closes on an outside
    // press.
    return false;
}

void TMenuPopupLoop::Triggered(QAction* action) {
    chosen_ = action;
    popup_.close();
}

// The added n keeps the remainder from going negative: with 4 items, index 0 and step -1, the
// first try is (-1 + 4) % 4 = 3. The last try, k = n, is the item itself.
int TMenuPopupLoop::Neighbour(int step) const {
    const int n = root_.Count();
    for (int k = 1; k <= n; ++k) {
        const int i = ((index_ + step * k) % n + n) % n;
        if (root_.Items(i)->Visible() && root_.Items(i)->Enabled()) {
            return i;
        }
    }
    return index_;
}

// The target is stored before close(), so it is in place when exec() returns.
void TMenuPopupLoop::GoOnWith(int index, bool byKey) {
    next_ = index;
    nextByKey_ = byKey;
    popup_.close();
}

} // namespace vcl
