#include "platform/vcl/AppWindow.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vcl {

namespace {

bool IsForm(const TApplication& app, const TForm* f) {
    const auto& forms = app.Forms();
    return f != nullptr && std::find(forms.begin(), forms.end(), f) != forms.end();
}

} // namespace

TApplicationWindow::TApplicationWindow(TApplication& app) : app_(app) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        rect_ = QRect(s->geometry().width() / 2, s->geometry().height() / 2, 0, 0);
    }
    app_.RegisterTarget(this);
}

TApplicationWindow::~TApplicationWindow() {
    app_.UnregisterTarget(this);
}

void TApplicationWindow::Activate() {
    if (TForm* f = ActiveForm()) {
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
        minimized_ = true;
        if (TForm* f = ActiveForm()) {
            activeBefore_ = f;
        }
        const std::vector<TForm*> forms = app_.Forms();
        for (TForm* f : forms) {
            if (f->Visible() && f->WindowState() != wsMinimized) {
                f->HideForApplication();
            }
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
        const std::vector<TForm*> forms = app_.Forms();
        for (TForm* f : forms) {
            f->ShowForApplication();
        }
        TForm* target = IsForm(app_, activeBefore_) ? activeBefore_ : app_.MainForm();
        activeBefore_ = nullptr;
        if (target != nullptr && target->Visible()) {
            target->Widget()->activateWindow();
        }
        break;
    }
    default:
        break;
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
