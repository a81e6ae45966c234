/*
 * Answers window calls by handle with Qt widgets. A handle is looked up first in a process-wide
 * list of registered pairs, then as a control whose top-level widget stands for it. The rectangle
 * and position calls go through that lookup, while the foreground query goes the other way, from
 * Qt's active window back to a handle. The list holds plain pointers, so an entry must be
 * unregistered before its widget goes.
 */
#include "platform/vcl/Windows.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

std::vector<std::pair<HWND, QWidget*>>& OtherWindows() {
    static std::vector<std::pair<HWND, QWidget*>> windows;
    return windows;
}

QWidget* WindowOf(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    for (const auto& [handle, widget] : OtherWindows()) {
        if (handle == hwnd) {
            return widget;
        }
    }
    // A handle that is no target is turned away before the dynamic_cast below, which has to read
    // the object behind the pointer.
    if (AppServices() != nullptr && !AppServices()->IsTarget(hwnd)) {
        return nullptr;
    }
    if (auto* control = dynamic_cast<TControl*>(hwnd); control != nullptr && control->Widget()) {
        return control->Widget()->window();
    }
    return nullptr;
}

} // namespace

void RegisterWindow(HWND hwnd, QWidget* widget) {
    OtherWindows().emplace_back(hwnd, widget);
}

void UnregisterWindow(HWND hwnd) noexcept {
    auto& windows = OtherWindows();
    // Drops each entry of the handle, so one registered twice is gone after one call; an unknown
    // handle changes nothing.
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [hwnd](const auto& entry) { return entry.first == hwnd; }),
                  windows.end());
}

HWND GetForegroundWindow() {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) {
        return nullptr;
    }
    // activeWindow() gives a top-level widget, so an entry matches only when its registered widget
    // is itself a window.
    for (const auto& [handle, widget] : OtherWindows()) {
        if (widget == active) {
            return handle;
        }
    }
    if (auto* target = dynamic_cast<TMessageTarget*>(TControl::FromWidget(active))) {
        return target;
    }
    return nullptr;
}

bool GetWindowRect(HWND hwnd, TRect* rect) {
    QWidget* window = WindowOf(hwnd);
    if (window == nullptr || rect == nullptr) {
        return false;
    }
    // The frame is included, and right and bottom are exclusive: x 10 and width 200 give 210,
    // where QRect::right() would say 209.
    const QRect r = window->frameGeometry();
    *rect = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) {
    (void)insertAfter;
    QWidget* window = WindowOf(hwnd);
    if (window == nullptr) {
        return false;
    }
    if ((flags & SWP_NOMOVE) == 0) {
        window->move(x, y);
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // The size given is the outer one; the widget's own size leaves the frame out.
        const QSize frame = window->frameGeometry().size() - window->size();
        // With cx 300 and a frame 10 wide the widget gets 290; a cx below the frame's width gives
        // 0, not a negative size.
        window->resize(std::max(0, cx - frame.width()), std::max(0, cy - frame.height()));
    }
    if ((flags & SWP_NOZORDER) == 0) {
        window->raise();
    }
    if ((flags & SWP_NOACTIVATE) == 0) {
        window->activateWindow();
    }
    return true;
}

} // namespace vcl
