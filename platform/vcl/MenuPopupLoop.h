// Running a form's menus: the application's menu loop for as long as a menu is open, and
// the popup of one menu-bar item.
#pragma once

#include <QMenu>
#include <QObject>

class QAction;
class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace vcl {

class IMenuBarPopups;
class TMenuItem;

// While a menu is open the hint follows the highlighted item, not the pointer: the
// application is in its menu loop for the lifetime of this object.
class TMenuLoopScope {
public:
    TMenuLoopScope();
    ~TMenuLoopScope();
    TMenuLoopScope(const TMenuLoopScope&) = delete;
    TMenuLoopScope& operator=(const TMenuLoopScope&) = delete;
};

// The popup of one menu-bar item, shown below the item's box and run until it closes.
// While it runs the bar shows the item highlighted and gives the popup as its open one.
// Left, and Right where no submenu opens, close the popup to go on with the next enabled
// item that way; the pointer moving onto another item closes it to go on with that one;
// a click on the item itself closes it with nothing chosen.
class TMenuPopupLoop : public QObject {
public:
    // root is the menu's root item and index one of its items, visible and with subitems;
    // bar and root outlive the loop. Opened from the keyboard, the popup shows its first
    // command highlighted, so one Return runs it.
    TMenuPopupLoop(IMenuBarPopups& bar, const TMenuItem& root, int index,
                   bool fromKeyboard = false);
    TMenuPopupLoop(const TMenuPopupLoop&) = delete;
    TMenuPopupLoop& operator=(const TMenuPopupLoop&) = delete;

    // Shows the popup and returns once it is closed. Once only.
    void Run();
    // The item to go on with, or -1 when the menu ends.
    int Next() const noexcept { return next_; }
    // Whether the user went on to Next() by a key (Left, Right) rather than the pointer.
    bool NextByKey() const noexcept { return nextByKey_; }
    // The command chosen from the popup, or nullptr. The popup's loop may have changed
    // the menu: the caller checks that the item is still in it.
    TMenuItem* Chosen() const;

    // Sees the popup's keys and pointer events before the popup does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each returns true when it took the event from the popup.
    bool KeyPressed(const QKeyEvent& e);
    bool PointerEvent(const QMouseEvent& e, bool press);
    // Assistive technology chooses by triggering the action, which does not end the
    // popup's loop by itself.
    void Triggered(QAction* action);
    // The nearest visible, enabled item in direction step (+1 or -1), wrapping; this
    // item when there is no other.
    int Neighbour(int step) const;
    // Closes the popup to go on with item index.
    void GoOnWith(int index, bool byKey);
    void HighlightFirst();

    IMenuBarPopups& bar_;
    const TMenuItem& root_;
    const int index_;
    QMenu popup_;
    QAction* chosen_ = nullptr;
    int next_ = -1;
    bool nextByKey_ = false;
    const bool fromKeyboard_;
};

} // namespace vcl
