#include "controls/TZelWebLinkSrc.h"

#include "platform/vcl/LinkCursor.h"
#include "platform/vcl/Screen.h"
#include "platform/vcl/Shell.h"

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
