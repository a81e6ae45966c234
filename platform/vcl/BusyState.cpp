#include "platform/vcl/BusyState.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/Messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace vcl {

// Drops the user's input to every window of the program while the work runs. A press on
// the busy form's caption (to move it) or on its close box goes through, with the moves
// and the release that follow it.
class TBusyState::TFilter final : public QObject {
public:
    explicit TFilter(TBusyState& owner) : owner_(owner) { qApp->installEventFilter(this); }
    ~TFilter() override { qApp->removeEventFilter(this); }
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Input reaches the windows first and then their widgets: deciding on the widgets
        // alone sees every event once.
        // Shortcuts go to their own objects, not to widgets.
        if (e->type() == QEvent::Shortcut) {
            return true;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        switch (e->type()) {
        case QEvent::ShortcutOverride:
            // Taken as a plain key, which is then dropped: no shortcut fires.
            e->accept();
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
                owner_.RequestCancel();
            }
            return true;
        }
        case QEvent::MouseButtonPress:
            if (PassesThrough(widget, static_cast<QMouseEvent*>(e))) {
                pressed_ = widget;
                return false;
            }
            return true;
        case QEvent::MouseMove:
            return widget != pressed_;
        case QEvent::MouseButtonRelease:
            if (widget == pressed_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                pressed_ = nullptr;
                return false;
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    bool PassesThrough(QWidget* widget, const QMouseEvent* e) const {
        TForm& form = owner_.form_;
        if (e->button() != Qt::LeftButton || widget != form.Widget()) {
            return false;
        }
        const QPoint at = e->globalPosition().toPoint();
        const LRESULT hit =
            Application->SendMessage(form.Handle(), WM_NCHITTEST, 0, PointToLParam(at.x(), at.y()));
        return hit == HTCAPTION || hit == HTCLOSE;
    }

    TBusyState& owner_;
    QPointer<QWidget> pressed_;
};

TBusyState::TBusyState(TForm& form) : form_(form) {}

TBusyState::~TBusyState() = default;

void TBusyState::RequestCancel() {
    if (cancelRequested_) {
        return;
    }
    cancelRequested_ = true;
    if (OnCancel) {
        RunGuarded(nullptr, OnCancel);
    }
}

void TBusyState::Run(const std::function<void()>& work) {
    if (running_) {
        throw std::logic_error("TBusyState::Run: already running");
    }
    running_ = true;
    cancelRequested_ = false;
    closeRequested_ = false;

    // The application's single slots go back to whoever held them, on every path.
    struct HeldSlots {
        TBusyState& busy;
        TIdleEvent idle = std::move(Application->OnIdle);
        TNotifyEvent hint = std::move(Application->OnHint);
        TCloseQueryEvent closeQuery = std::move(busy.form_.OnCloseQuery);
        ~HeldSlots() {
            Application->OnIdle = std::move(idle);
            Application->OnHint = std::move(hint);
            busy.form_.OnCloseQuery = std::move(closeQuery);
            busy.running_ = false;
        }
    } held{*this};
    Application->OnIdle = nullptr;
    Application->OnHint = nullptr;
    form_.OnCloseQuery = [this](TObject*, bool& CanClose) {
        CanClose = false;
        closeRequested_ = true;
        RequestCancel();
    };

    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    {
        TFilter filter(*this);
        QTimer progress;
        progress.setInterval(ProgressInterval);
        QObject::connect(&progress, &QTimer::timeout, &loop, [this] {
            if (OnProgress) {
                RunGuarded(nullptr, OnProgress);
            }
        });
        progress.start();

        // Joined before anything the work uses goes, also when the loop is left early.
        struct JoinOnExit {
            TBusyState& busy;
            std::atomic<bool>& done;
            std::thread thread;
            ~JoinOnExit() {
                if (!done.load()) {
                    busy.RequestCancel();
                }
                thread.join();
            }
        } worker{*this, done, std::thread([&] {
                     try {
                         work();
                     } catch (...) {
                         error = std::current_exception();
                     }
                     done.store(true);
                     QMetaObject::invokeMethod(
                         &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
                 })};
        if (OnProgress) {
            RunGuarded(nullptr, OnProgress);
        }
        // Application->Terminate also ends this loop; the work is then stopped and waited for.
        Application->RunLoop(loop);
    }
    if (OnProgress) {
        RunGuarded(nullptr, OnProgress);
    }
    if (closeRequested_) {
        Application->PostMessage(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace vcl
