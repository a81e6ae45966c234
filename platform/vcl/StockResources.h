// The platform's stock cursors and its stock application icon.
#pragma once

#include <QCursor>
#include <QIcon>

namespace vcl {

// The platform's stock cursors (LoadCursor with no module).
enum : int {
    IDC_ARROW = 32512,
    IDC_IBEAM = 32513,
    IDC_WAIT = 32514,
    IDC_CROSS = 32515,
    IDC_UPARROW = 32516,
    IDC_SIZENWSE = 32642,
    IDC_SIZENESW = 32643,
    IDC_SIZEWE = 32644,
    IDC_SIZENS = 32645,
    IDC_SIZEALL = 32646,
    IDC_NO = 32648,
    IDC_APPSTARTING = 32650,
};
QCursor LoadCursor(int id);

// The platform's stock application icon: a small window with a blue title bar.
QIcon StockApplicationIcon();

} // namespace vcl
