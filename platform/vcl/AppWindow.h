// The hidden application window: owner of every form. It is never drawn itself; its
// show state decides whether the program's forms are on the screen.
#pragma once

#include "platform/vcl/Messages.h"

#include <QRect>
#include <QString>

namespace vcl {

class TApplication;

class TApplicationWindow : public TMessageTarget {
public:
    explicit TApplicationWindow(TApplication& app);
    ~TApplicationWindow() override;

    const QString& Text() const noexcept { return text_; }
    void SetText(const QString& value) { text_ = value; }
    const QRect& Rect() const noexcept { return rect_; }
    void SetRect(const QRect& value) { rect_ = value; }
    bool Minimized() const noexcept { return minimized_; }

    // SW_MINIMIZE takes every form off the screen; SW_RESTORE brings them back.
    void ShowWindow(int command);

    void Dispatch(TMessage& Message) override;

private:
    TApplication& app_;
    QString text_;
    QRect rect_;
    bool minimized_ = false;
};

} // namespace vcl
