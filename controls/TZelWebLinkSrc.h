// A label that looks and acts like a hyperlink: blue underlined text, the link cursor,
// and a left-button press that hands LinkTo to the desktop's "open".
#pragma once

#include "platform/vcl/Labels.h"

#include <QColor>
#include <QString>

class TZelWebLink : public vcl::TCustomLabel {
public:
    // The cursor number every link registers and shows.
    static constexpr vcl::TCursor LinkCursor = 1;

    explicit TZelWebLink(vcl::TComponent* AOwner);
    ~TZelWebLink() override;

    // Acts on every assignment: the font takes the colour and the label repaints at once.
    const QColor& LinkColor() const noexcept { return linkColor_; }
    void SetLinkColor(const QColor& value);

    // The target handed to the desktop; assigning it does nothing else.
    const QString& LinkTo() const noexcept { return linkTo_; }
    void SetLinkTo(const QString& value) { linkTo_ = value; }

    // Opens LinkTo at the press itself; the press goes no further, so no click follows.
    void WMLButtonDown(vcl::TMessage& Message) override;

private:
    QColor linkColor_;
    QString linkTo_;
};
