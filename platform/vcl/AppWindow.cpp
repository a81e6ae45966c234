#include "platform/vcl/AppWindow.h"

#include "platform/vcl/Application.h"

namespace vcl {

TApplicationWindow::TApplicationWindow(TApplication& app) : app_(app) { app_.RegisterTarget(this); }

TApplicationWindow::~TApplicationWindow() { app_.UnregisterTarget(this); }

void TApplicationWindow::ShowWindow(int command) {
    if (command == SW_MINIMIZE) {
        minimized_ = true;
    } else if (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOW) {
        minimized_ = false;
    }
}

void TApplicationWindow::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_SYSCOMMAND) {
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(SW_MINIMIZE);
        } else if ((Message.WParam & 0xFFF0) == SC_RESTORE) {
            ShowWindow(SW_RESTORE);
        }
    }
}

} // namespace vcl
