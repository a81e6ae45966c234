// A form as the application window sees it when the whole program is minimised or
// restored. The application window holds forms through this, so it does not include
// Forms.h.
#pragma once

#include "platform/vcl/FormHost.h"

class QWidget;

namespace vcl {

class IApplicationForm {
public:
    IApplicationForm() = default;
    IApplicationForm(const IApplicationForm&) = delete;
    IApplicationForm& operator=(const IApplicationForm&) = delete;

    // The form's own flag and state (a minimised application leaves both unchanged).
    virtual bool Visible() const = 0;
    virtual TWindowState WindowState() const noexcept = 0;
    // The form's top-level window.
    virtual QWidget* TopLevelWidget() const noexcept = 0;
    // Takes the form off the screen for the application, and brings it back.
    virtual void HideForApplication() = 0;
    virtual void ShowForApplication() = 0;

protected:
    ~IApplicationForm() = default;
};

} // namespace vcl
