/*
 * Hides and brings back the program's windows as one. Minimising records the active form, the
 * active window and the visible non-form windows, then hides them; restoring shows the forms
 * first, then those windows, and activates one of them. The minimized_ flag pairs the two, so a
 * repeated command does nothing. The object is a message target from construction to destruction,
 * so the services object must outlive it.
 */
#include "platform/vcl/AppWindow.h"

#include "platform/vcl/AppForm.h"
#include "platform/vcl/AppServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vcl {

namespace {

// Only compares f with the registered forms and never dereferences it, so f may point to a form
// that has since gone.
bool IsForm(const IApplicationServices& app, const IApplicationForm* f) {
    const std::vector<IApplicationForm*> forms = app.ApplicationForms();
    return f != nullptr && std::find(forms.begin(), forms.end(), f) != forms.end();
}

// A window of the program's own that is not a form: a dialog of the platform layer that
// belongs to the application window (the folder picker). Popups, tool tips and modal
// boxes are not: hiding a modal box would end it.
bool IsOwnedWindow(const IApplicationServices& app, const QWidget* w) {
    if (!w->isVisible() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) ||
        w->windowModality() != Qt::NonModal) {
        return false;
    }
    for (const IApplicationForm* f : app.ApplicationForms()) {
        if (f->TopLevelWidget() == w) {
            return false;
        }
    }
    return true;
}

} // namespace

TApplicationWindow::TApplicationWindow(IApplicationServices& app) : app_(app) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // A 1920 by 1080 screen gives the point (960, 540) with zero size; without a screen the
        // rectangle stays null.
        rect_ = QRect(s->geometry().width() / 2, s->geometry().height() / 2, 0, 0);
    }
    app_.RegisterTarget(this);
}

TApplicationWindow::~TApplicationWindow() {
    app_.UnregisterTarget(this);
}

void TApplicationWindow::Activate() {
    // With no active form the earlier record stays, so a later restore can still return to it.
    if (IApplicationForm* f = app_.ActiveApplicationForm()) {
        activeBefore_ = f;
    }
}

void TApplicationWindow::ShowWindow(int command) {
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: {
        if (minimized_) {
            return;
        }
        // Set before anything is hidden, so a minimise command arriving meanwhile returns at once.
        minimized_ = true;
        if (IApplicationForm* f = app_.ActiveApplicationForm()) {
            activeBefore_ = f;
        }
        activeWindowBefore_ = QApplication::activeWindow();
        hiddenWindows_.clear();
        // Collected before the forms go, since IsOwnedWindow accepts only visible windows and
        // would miss one that vanished with its form.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (IsOwnedWindow(app_, w)) {
                hiddenWindows_.emplace_back(w);
            }
        }
        const std::vector<IApplicationForm*> forms = app_.ApplicationForms();
        for (IApplicationForm* f : forms) {
            if (f->Visible() && f->WindowState() != wsMinimized) {
                f->HideForApplication();
            }
        }
        for (const QPointer<QWidget>& w : hiddenWindows_) {
            w->hide();
        }
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW: {
        if (!minimized_) {
            return;
        }
        minimized_ = false;
        const std::vector<IApplicationForm*> forms = app_.ApplicationForms();
        for (IApplicationForm* f : forms) {
            f->ShowForApplication();
        }
        // Over the forms, as they were.
        const std::vector<QPointer<QWidget>> windows = std::move(hiddenWindows_);
        hiddenWindows_.clear();
        for (const QPointer<QWidget>& w : windows) {
            if (w) {
                w->show();
            }
        }
        // The recorded form may have been destroyed while minimised, hence the lookup before use;
        // the main form stands in for it.
        IApplicationForm* target =
            IsForm(app_, activeBefore_) ? activeBefore_ : app_.MainApplicationForm();
        activeBefore_ = nullptr;
        const QPointer<QWidget> activeWindow = activeWindowBefore_;
        activeWindowBefore_ = nullptr;
        // The null test comes first because an empty pointer would match the entry of a destroyed
        // window.
        if (activeWindow &&
            std::find(windows.begin(), windows.end(), activeWindow) != windows.end()) {
            activeWindow->activateWindow();
        } else if (target != nullptr && target->Visible()) {
            target->TopLevelWidget()->activateWindow();
        }
        break;
    }
    default:
        break;
    }
}

void TApplicationWindow::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_SYSCOMMAND) {
        // The system uses the low four bits of the command itself: 0xF022 masks to 0xF020, which
        // is SC_MINIMIZE.
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(SW_MINIMIZE);
        } else if ((Message.WParam & 0xFFF0) == SC_RESTORE) {
            ShowWindow(SW_RESTORE);
        }
    }
}

} // namespace vcl
