// Forms as assistive technology sees them: the form window's accessible children are the
// menu bar the form draws in its frame (first, above the client area), then its child
// widgets. The bar's items are menu items named by their captions without the "&" marks,
// with Alt and the access key as their key binding; pressing one does what a click on it
// does. A popup open from an item is that item's child.
#pragma once

#include <QAccessible>

class QWidget;

namespace vcl {

class TFormWindow;

// Makes form windows answer with the interfaces above. Once per program; later calls do
// nothing.
void InstallFormAccessibleFactory();

// What the form window `window` is to assistive technology: a window unless set here (a
// message box is an alert or a dialog). Set before the window is first shown.
void SetFormAccessibleRole(QWidget* window, QAccessible::Role role);

// The menu bar of the form on window changed: its items, their captions, or whether the
// form has one.
void NotifyMenuBarChanged(TFormWindow& window);
// Item index of that menu bar opened or closed its popup.
void NotifyMenuBarItemChanged(TFormWindow& window, int index);

} // namespace vcl
