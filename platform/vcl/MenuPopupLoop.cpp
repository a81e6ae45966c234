#include "platform/vcl/MenuPopupLoop.h"

#include "platform/vcl/AppServices.h"
#include "platform/vcl/FormMenuBar.h"
#include "platform/vcl/FormWindow.h"
#include "platform/vcl/Menus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace vcl {

TMenuLoopScope::TMenuLoopScope() {
    AppServices()->BeginMenuLoop();
}

TMenuLoopScope::~TMenuLoopScope() {
    AppServices()->EndMenuLoop();
}

TMenuPopupLoop::TMenuPopupLoop(TFormMenuBar& bar, const TMenuItem& root, int index,
                               bool fromKeyboard)
    : bar_(bar), root_(root), index_(index), popup_(&bar.Window()), fromKeyboard_(fromKeyboard) {
    popup_.setObjectName(QStringLiteral("menuPopup"));
    TMainMenu::FillPopup(popup_, *root_.Items(index_));
    popup_.installEventFilter(this);
    QObject::connect(&popup_, &QMenu::triggered, this, &TMenuPopupLoop::Triggered);
}

void TMenuPopupLoop::Run() {
    const TRect r = bar_.ItemRects().at(static_cast<size_t>(index_));
    bar_.hotItem_ = index_;
    bar_.InvalidateBar();
    AppServices()->SetHint(GetLongHint(root_.Items(index_)->Hint()));
    bar_.openPopup_ = &popup_;
    bar_.switchTo_ = -1;
    bar_.form_.MenuBarItemChanged(index_);
    if (fromKeyboard_) {
        // Once the popup is up: showing it would reset its highlighted item.
        QTimer::singleShot(0, &popup_, [this] { HighlightFirst(); });
    }
    {
        TMenuLoopScope loop;
        const IFormHost& form = bar_.form_;
        QAction* ended = popup_.exec(
            QPoint(form.WindowRect().Left + r.Left, form.WindowRect().Top + r.Bottom + 1));
        if (chosen_ == nullptr) {
            chosen_ = ended;
        }
    }
    bar_.openPopup_ = nullptr;
    bar_.hotItem_ = -1;
    if (bar_.switchTo_ >= 0) {
        next_ = bar_.switchTo_;
        bar_.switchTo_ = -1;
    }
    bar_.InvalidateBar();
    bar_.form_.MenuBarItemChanged(index_);
}

void TMenuPopupLoop::HighlightFirst() {
    for (QAction* a : popup_.actions()) {
        if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
            popup_.setActiveAction(a);
            return;
        }
    }
}

TMenuItem* TMenuPopupLoop::Chosen() const {
    return chosen_ != nullptr ? reinterpret_cast<TMenuItem*>(chosen_->data().value<quintptr>())
                              : nullptr;
}

bool TMenuPopupLoop::eventFilter(QObject* watched, QEvent* event) {
    (void)watched;
    switch (event->type()) {
    case QEvent::KeyPress:
        return KeyPressed(static_cast<const QKeyEvent&>(*event));
    case QEvent::MouseMove:
        return PointerEvent(static_cast<const QMouseEvent&>(*event), false);
    case QEvent::MouseButtonPress:
        return PointerEvent(static_cast<const QMouseEvent&>(*event), true);
    default:
        return false;
    }
}

bool TMenuPopupLoop::KeyPressed(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Left) {
        GoOnWith(Neighbour(-1), true);
        return true;
    }
    if (e.key() == Qt::Key_Right &&
        (popup_.activeAction() == nullptr || popup_.activeAction()->menu() == nullptr)) {
        GoOnWith(Neighbour(1), true);
        return true;
    }
    return false;
}

bool TMenuPopupLoop::PointerEvent(const QMouseEvent& e, bool press) {
    const QPoint g = e.globalPosition().toPoint();
    if (popup_.rect().contains(popup_.mapFromGlobal(g))) {
        return false;
    }
    const int over =
        bar_.ItemAt(g - QPoint(bar_.form_.WindowRect().Left, bar_.form_.WindowRect().Top));
    if (over == index_ && press) {
        // A click on the open item closes its menu.
        popup_.close();
        return true;
    }
    if (over >= 0 && over != index_) {
        GoOnWith(over, false);
        return true;
    }
    return false;
}

void TMenuPopupLoop::Triggered(QAction* action) {
    chosen_ = action;
    popup_.close();
}

int TMenuPopupLoop::Neighbour(int step) const {
    const int n = root_.Count();
    for (int k = 1; k <= n; ++k) {
        const int i = ((index_ + step * k) % n + n) % n;
        if (root_.Items(i)->Visible() && root_.Items(i)->Enabled()) {
            return i;
        }
    }
    return index_;
}

void TMenuPopupLoop::GoOnWith(int index, bool byKey) {
    next_ = index;
    nextByKey_ = byKey;
    popup_.close();
}

} // namespace vcl
