// What the popup loop (MenuPopupLoop.h) asks of the menu bar it runs a popup for and tells
// it. The bar (FormMenuBar.h) implements it, so the loop does not include the bar and the
// bar is not its friend: the bar makes the loop, the loop sees only this.
#pragma once

#include "platform/vcl/Rects.h"

class QMenu;
class QPoint;
class QWidget;

namespace vcl {

class IMenuBarPopups {
public:
    // The box of item index in window coordinates; empty when the item is not shown.
    virtual TRect ItemRect(int index) const = 0;
    // The item whose box holds the point (window coordinates), or -1.
    virtual int ItemAt(const QPoint& windowPos) const = 0;
    // The form window's top-left corner on the screen: window coordinates plus this are
    // screen coordinates.
    virtual QPoint WindowOrigin() const = 0;
    // The widget a popup is made a child of: the form's window.
    virtual QWidget& PopupParent() const = 0;
    // The popup of item index is about to run: the bar shows the item highlighted, shows
    // its hint and gives popup as its open one until PopupClosed.
    virtual void PopupOpened(int index, QMenu& popup) = 0;
    // The popup of item index has closed: the bar shows no item highlighted. Returns the
    // item pressed on the bar while the popup was open (the loop goes on with it), or -1.
    virtual int PopupClosed(int index) = 0;

protected:
    ~IMenuBarPopups() = default;
};

} // namespace vcl
