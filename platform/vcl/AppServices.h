// What the forms, their parts, the menus and the dialogs ask of the application object:
// message delivery to the windows, the hint, the menu and modal loops, the title and icon,
// and the list of forms. TApplication implements it and installs itself here while it
// exists, so nothing below the application object includes Application.h: the
// application sits above everything it runs.
#pragma once

#include "platform/vcl/Messages.h"

#include <QString>
#include <vector>

class QEventLoop;
class QIcon;

namespace vcl {

class IApplicationForm;
class TForm;

class IApplicationServices {
public:
    IApplicationServices() = default;
    IApplicationServices(const IApplicationServices&) = delete;
    IApplicationServices& operator=(const IApplicationServices&) = delete;

    // Deliver at once to the window's handler; queue a message for a window (see
    // TApplication). A window receives messages only while it is a registered target.
    virtual LRESULT SendMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void PostMessage(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void RegisterTarget(HWND hwnd) = 0;
    virtual void UnregisterTarget(HWND hwnd) = 0;
    virtual bool IsTarget(HWND hwnd) const = 0;

    // The hint of the control under the pointer (OnHint runs when it changes), and the
    // menu loops during which the highlighted menu item gives it.
    virtual void SetHint(const QString& value) = 0;
    virtual void BeginMenuLoop() = 0;
    virtual void EndMenuLoop() = 0;

    virtual const QString& Title() const noexcept = 0;
    virtual const QIcon& Icon() const noexcept = 0;

    // The forms, which register while they exist; the main form ends the program.
    virtual void AddForm(TForm* form) = 0;
    virtual void RemoveForm(TForm* form) = 0;
    virtual TForm* MainForm() const noexcept = 0;
    // The same forms as the application window sees them, and the active one (nullptr
    // when another program is active).
    virtual std::vector<IApplicationForm*> ApplicationForms() const = 0;
    virtual IApplicationForm* MainApplicationForm() const = 0;
    virtual IApplicationForm* ActiveApplicationForm() const = 0;

    // Ends the loops; runs a nested (modal) loop that Terminate also ends.
    virtual void Terminate() = 0;
    virtual bool Terminated() const noexcept = 0;
    virtual void RunLoop(QEventLoop& loop) = 0;

    // The hidden application window: its handle, and whether the program is minimised.
    virtual HWND Handle() const = 0;
    virtual bool AppMinimized() const = 0;

protected:
    ~IApplicationServices() = default;
};

// The application object, or nullptr while there is none.
IApplicationServices* AppServices() noexcept;
// For TApplication alone: installs it (nullptr removes it).
void SetAppServices(IApplicationServices* services) noexcept;

// Text after the first "|" of a hint, or the whole hint when it has none.
QString GetLongHint(const QString& hint);
QString GetShortHint(const QString& hint);

} // namespace vcl
