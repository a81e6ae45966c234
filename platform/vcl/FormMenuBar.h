// The menu bar a form draws below its caption for its main menu: the boxes of the
// top-level items, their painting, the Alt+key shortcuts, and opening an item by mouse,
// by access key or by assistive technology.
#pragma once

#include "platform/vcl/FormHost.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MenuBarPopups.h"

#include <QChar>
#include <QPoint>
#include <memory>
#include <vector>

class QMenu;
class QObject;
class QShortcut;

namespace vcl {

class TFormWindow;

// Part of a form, made and owned by it. The menu is the form's Menu(), read each time;
// the bar itself holds only the access-key shortcuts (children of the form's window,
// which frees them) and the state of the popup that is open. Rectangles are in window
// coordinates. The popup loop it runs (MenuPopupLoop.h) sees it as IMenuBarPopups.
class TFormMenuBar final : public IMenuBarPopups {
public:
    explicit TFormMenuBar(IFormHost& form);
    ~TFormMenuBar();
    TFormMenuBar(const TFormMenuBar&) = delete;
    TFormMenuBar& operator=(const TFormMenuBar&) = delete;

    // True when the bar takes room on the form: the form has a frame and its menu has at
    // least one visible top-level item.
    bool Shown() const;
    // One box per top-level item, in order, inside the frame's menu-bar band; a hidden
    // item's box is empty. No boxes when the bar is not shown.
    std::vector<TRect> ItemRects() const;
    // The box of item index; empty when the item or the bar is not shown.
    TRect ItemRect(int index) const override;
    // The item whose box holds the point, or -1.
    int ItemAt(const QPoint& windowPos) const override;

    // The item whose popup is open, or -1.
    int OpenItem() const noexcept { return looping_ ? hotItem_ : -1; }
    // The item highlighted while the bar itself is selected from the keyboard (F10, or Alt
    // pressed and released alone), or -1. Left and Right move it; Down, Up or Return open
    // it; its access key opens another; Escape, F10, Alt or a click leave the bar.
    int SelectedItem() const noexcept { return selected_ ? hotItem_ : -1; }
    void Select();
    void Deselect();
    // The popup that is open, or nullptr. It lives on the stack of the running popup loop.
    QMenu* OpenPopup() const noexcept { return openPopup_; }

    // Paints the bar into the frame's menu-bar band; only while the bar is shown.
    void Paint(TCanvas& c) const;

    // Makes the Alt+key shortcuts anew from the menu's visible items; called whenever the
    // menu or its items change.
    void UpdateAccessKeys();

    // Opens the item under a point given in screen coordinates; nothing when none is.
    void OpenAt(const QPoint& globalPos);
    // Opens the first visible item with this access key (lower case), from the keyboard:
    // its first command is highlighted. A null key selects the bar instead.
    void OpenByKey(QChar key);
    // As TForm::PressMenuItem: takes effect once the current event is done.
    void Press(int index);
    // Opens item index and runs its popup, then the next one the user moves to, until the
    // user closes the menu or chooses a command, which runs once every popup is closed.
    // An item without subitems is a command and runs at once. Does nothing while a popup
    // loop of this bar already runs, for a hidden or disabled item, without a menu,
    // or while the bar is not shown. Opened from the keyboard, a popup shows its first
    // command highlighted.
    void Open(int index, bool fromKeyboard = false);

private:
    friend class MenuBarKeys;

    // The popup loop's view of the bar.
    QPoint WindowOrigin() const override;
    QWidget& PopupParent() const override;
    void PopupOpened(int index, QMenu& popup) override;
    int PopupClosed(int index) override;

    // The keys while the bar is selected; true when the key was the bar's.
    bool SelectedKey(int key, const QString& text);
    // The next visible, enabled item from index in direction step, wrapping; index when
    // there is none; -1 for a bar without such items.
    int Neighbour(int index, int step) const;

    void PressNow(int index);
    // Marks the bar for repainting (the highlighted item changed).
    void InvalidateBar();
    TFormWindow& Window() const;

    IFormHost& form_;
    std::vector<QShortcut*> accessKeys_;
    // The item shown highlighted while its popup is open, or -1.
    int hotItem_ = -1;
    // Whether Open() runs a popup or a command right on the bar.
    bool looping_ = false;
    QMenu* openPopup_ = nullptr;
    // An item pressed while a popup is open: the loop goes on with it, or -1.
    int switchTo_ = -1;
    // The bar itself is selected from the keyboard (hotItem_ is the highlighted item).
    bool selected_ = false;
    // Watches the application's keys for F10, a lone Alt and the selected bar's keys.
    std::unique_ptr<QObject> keys_;
};

} // namespace vcl
