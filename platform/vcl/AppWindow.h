// The hidden application window: owner of every form. It is never drawn itself; its
// show state decides whether the program's forms are on the screen.
#pragma once

#include "platform/vcl/Messages.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace vcl {

class IApplicationServices;
class IApplicationForm;

class TApplicationWindow : public TMessageTarget {
public:
    // Made at the centre of the screen with zero size, bearing the application's title.
    explicit TApplicationWindow(IApplicationServices& app);
    ~TApplicationWindow() override;

    const QString& Text() const noexcept { return text_; }
    void SetText(const QString& value) { text_ = value; }
    const QRect& Rect() const noexcept { return rect_; }
    void SetRect(const QRect& value) { rect_ = value; }
    bool Minimized() const noexcept { return minimized_; }

    // SW_MINIMIZE takes every form that is on the screen off it (the desktop shows them
    // iconified; message boxes and the folder picker are forms too), and the other windows
    // the application window owns (a modal dialog of the toolkit's own stays, as hiding
    // would end it); SW_RESTORE brings those back and activates the one that was active.
    void ShowWindow(int command);
    // SetActiveWindow on the application window: no form stays the active one.
    void Activate();

    // WM_SYSCOMMAND with SC_MINIMIZE or SC_RESTORE minimises or restores it.
    void Dispatch(TMessage& Message) override;

private:
    IApplicationServices& app_;
    QString text_;
    QRect rect_;
    bool minimized_ = false;
    IApplicationForm* activeBefore_ = nullptr;
    std::vector<QPointer<QWidget>> hiddenWindows_;
    QPointer<QWidget> activeWindowBefore_;
};

} // namespace vcl
