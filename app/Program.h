// The program's entry: whether a window can be shown at all, and the start-up that runs
// once the Qt application exists.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

// What decides where Qt would open its windows.
struct TDisplayEnvironment {
    std::string Platform;          // QT_QPA_PLATFORM, or the value of a "-platform" argument
    std::string Display;           // DISPLAY
    std::string WaylandDisplay;    // WAYLAND_DISPLAY
    bool PlatformArgument = false; // Platform came from a "-platform" argument
};

// Where the window opens: on X11 whenever an X server answers, also in a Wayland session
// (through its XWayland), since placing windows, moving them by their own caption and
// reading the lock keys need X11. A "-platform" argument is followed as given, and so are
// the platforms that need no desktop session (offscreen, minimal, ...).
struct TDisplayChoice {
    std::string Platform; // the platform to ask Qt for; empty leaves Qt's choice alone
    std::string Problem;  // when not empty, no window can be shown: the one line to say
};

// The environment of this process; a "-platform NAME" among the arguments wins over
// QT_QPA_PLATFORM, as it does for Qt.
TDisplayEnvironment CurrentDisplayEnvironment(const std::vector<std::string>& arguments);

// The choice above for env; a problem line replaces the toolkit's abort and says how to
// run `program` under a virtual X server.
TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env,
                             const std::function<bool(const std::string&)>& canOpenX,
                             const std::string& program);

// The start-up after the Qt application is made, in this order: the modules' start-ups
// (the locale's formats, then the short-date rule, then the shared registry), the
// application object initialised and titled "Dormavik", the main window created as the
// main form, the message loop until it closes; the forms are freed (the main window writes
// its placement) before the shared registry is released. A damaged settings file found
// at start-up is set aside, and the information box says where it is now, once the
// application object is initialised. Returns the exit status.
int RunDormavik();

// The information box's text about a damaged settings file kept as `keptAs`.
QString DamagedSettingsMessage(const QString& keptAs);
