#include "controls/TZelWebLinkSrc.h"

#include "platform/vcl/LinkCursor.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/Shell.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The link as assistive technology sees it: a link named by its text whose press action
// opens it, as a press of the left button does.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (const auto* label = qobject_cast<const QLabel*>(widget());
                label != nullptr && widget()->accessibleName().isEmpty()) {
                return label->text();
            }
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // The same press the mouse gives, so the link's own handler opens it.
    void doAction(const QString& actionName) override {
        QWidget* w = widget();
        if (actionName != pressAction() || w == nullptr) {
            return;
        }
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
};

} // namespace

TZelWebLink::TZelWebLink(vcl::TComponent* AOwner) : vcl::TCustomLabel(AOwner) {
    QFont f = Font();
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setUnderline(true);
    SetFont(f);
    SetFontColor(QColor(0, 0, 255));
    linkColor_ = QColor(0, 0, 255);
    // Every link registers the system's link cursor again; all links share the slot.
    if (vcl::Screen != nullptr) {
        vcl::Screen->SetCursors(LinkCursor, vcl::SystemLinkCursor());
    }
    SetCursor(LinkCursor);
    // Known to Qt's cache before anyone asks, so it answers instead of a plain label's;
    // the cache frees it with the widget.
    QAccessible::registerAccessibleInterface(new LinkAccessible(Widget()));
}

TZelWebLink::~TZelWebLink() = default;

void TZelWebLink::SetLinkColor(const QColor& value) {
    linkColor_ = value;
    SetFontColor(value);
    Repaint();
}

void TZelWebLink::WMLButtonDown(vcl::TMessage& Message) {
    // A target the desktop cannot open fails quietly.
    (void)vcl::ShellOpen(linkTo_);
    Message.Result = 0;
}
