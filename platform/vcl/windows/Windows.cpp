// The program's windows by handle on Windows: every window is a system window, so the
// answers come from the system's own calls on it (GetForegroundWindow, GetWindowRect,
// SetWindowPos), as the design has them.
#include "platform/vcl/Windows.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/windows/SystemWindows.h"

#include <QWidget>
#include <algorithm>
#include <vector>
#include <windows.h>

namespace vcl {

namespace {

struct OtherWindow {
    HWND Handle;
    QWidget* Widget; // a widget of the program's own, or
    ::HWND Native;   // a window the system made
};

std::vector<OtherWindow>& OtherWindows() {
    static std::vector<OtherWindow> windows;
    return windows;
}

::HWND NativeOfWidget(QWidget* widget) {
    return widget != nullptr ? reinterpret_cast<::HWND>(widget->window()->winId()) : nullptr;
}

} // namespace

void RegisterWindow(HWND hwnd, QWidget* widget) {
    OtherWindows().push_back({hwnd, widget, nullptr});
}

void RegisterSystemWindow(HWND hwnd, void* native) {
    OtherWindows().push_back({hwnd, nullptr, static_cast<::HWND>(native)});
}

void UnregisterWindow(HWND hwnd) noexcept {
    auto& windows = OtherWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [hwnd](const OtherWindow& w) { return w.Handle == hwnd; }),
                  windows.end());
}

void* NativeWindowOf(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    for (const OtherWindow& w : OtherWindows()) {
        if (w.Handle == hwnd) {
            return w.Native != nullptr ? w.Native : NativeOfWidget(w.Widget);
        }
    }
    if (Application != nullptr && !Application->IsTarget(hwnd)) {
        return nullptr;
    }
    if (auto* control = dynamic_cast<TControl*>(hwnd); control != nullptr && control->Widget()) {
        return NativeOfWidget(control->Widget());
    }
    return nullptr;
}

HWND GetForegroundWindow() {
    const ::HWND foreground = ::GetForegroundWindow();
    if (foreground == nullptr) {
        return nullptr;
    }
    for (const OtherWindow& w : OtherWindows()) {
        if ((w.Native != nullptr ? w.Native : NativeOfWidget(w.Widget)) == foreground) {
            return w.Handle;
        }
    }
    // Only the program's own windows count: another program's is none of them.
    QWidget* widget = QWidget::find(reinterpret_cast<WId>(foreground));
    if (widget == nullptr) {
        return nullptr;
    }
    return dynamic_cast<TMessageTarget*>(TControl::FromWidget(widget->window()));
}

bool GetWindowRect(HWND hwnd, TRect* rect) {
    const auto native = static_cast<::HWND>(NativeWindowOf(hwnd));
    RECT r{};
    if (native == nullptr || rect == nullptr || !::GetWindowRect(native, &r)) {
        return false;
    }
    *rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags) {
    const auto native = static_cast<::HWND>(NativeWindowOf(hwnd));
    if (native == nullptr) {
        return false;
    }
    const auto after = static_cast<::HWND>(NativeWindowOf(insertAfter));
    return ::SetWindowPos(native, after, x, y, cx, cy, flags) != FALSE;
}

} // namespace vcl
