/*
 * Turns messages to the browse dialog into calls on its platform half; the status text is stored
 * before ShowStatusText runs, and every message, known or not, ends with Result 0.
 */
#include "platform/vcl/ShellBrowse.h"

namespace vcl {

void TBrowseDialog::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case BFFM_SETSTATUSTEXTA: {
        const auto* text = reinterpret_cast<const char*>(Message.LParam);
        statusText_ = text == nullptr ? QString() : QString::fromUtf8(text);
        ShowStatusText();
        break;
    }
    case BFFM_ENABLEOK:
        EnableOk(Message.LParam != 0);
        break;
    default:
        break;
    }
    Message.Result = 0;
}

const QString& TBrowseDialog::StatusText() const noexcept {
    return statusText_;
}

} // namespace vcl
