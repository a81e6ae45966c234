// Working real windows on the test's X server: showing a form active, and the real pointer
// and keyboard through the XTEST extension (xdotool).
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace vcl {
class TForm;
}

namespace test {

// How one xdotool run ended.
struct TXdotoolRun {
    bool Started = false;
    bool Finished = false; // false: still running at the time limit, so it was killed
    int ExitCode = -1;
    QString Errors;
};

// Runs xdotool with the event loop going, so the windows see the events as they come.
TXdotoolRun RunXdotool(const QStringList& args, int timeoutMs = 10000);

// xdotool's arguments that move the pointer to p, in screen coordinates.
QStringList MouseAt(const QPoint& p);

// Shows the form and waits until the X server has it on the screen and active (a fatal
// failure when it never is).
void ShowActive(vcl::TForm& form);

} // namespace test
