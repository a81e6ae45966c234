// Runs an event handler so that an error escaping it is reported and the program goes on.
// The report is the application object's error box; it installs itself as the reporter
// while it exists. This sits below the controls and forms, so they run their handlers
// without reaching up to the application object.
#pragma once

#include <QString>
#include <functional>

namespace vcl {

class TObject;

using TErrorReporter = std::function<void(const QString& message)>;

// Sets the reporter (empty removes it) and returns the previous one.
TErrorReporter SetErrorReporter(TErrorReporter reporter);
// Whether a reporter is installed: an application object exists.
bool HandlersGuarded() noexcept;

// Runs handler; an Exception or std::exception escaping it goes to report.
void RunGuardedWith(const std::function<void()>& handler, const TErrorReporter& report);
// Runs handler with the installed reporter; without one, an error goes on to the caller.
void RunGuarded(TObject* Sender, const std::function<void()>& handler);

} // namespace vcl
