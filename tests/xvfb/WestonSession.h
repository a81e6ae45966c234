// A real Wayland compositor for as long as the object lives: weston's headless back end,
// with or without its XWayland, on a runtime folder and a socket of its own.
#pragma once

#include "tests/support/TempTree.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace test {

class TWestonSession {
public:
    // Starts weston and waits until clients can connect (and, with XWayland, until it
    // names the X display it serves); Running() says whether that happened.
    explicit TWestonSession(bool xwayland);
    // Stops it and waits for it, so no compositor or X server outlives the test.
    ~TWestonSession();
    TWestonSession(const TWestonSession&) = delete;
    TWestonSession& operator=(const TWestonSession&) = delete;

    bool Running() const;
    // What went wrong when it is not running: its log.
    QString Log() const;
    // ":N" of its XWayland; empty without one.
    const QString& XDisplay() const { return xDisplay_; }
    // The environment of a program in this session, as a desktop session gives it: the
    // Wayland socket, the runtime folder, the session type, and DISPLAY only when
    // XWayland is there.
    QProcessEnvironment SessionEnvironment() const;

private:
    TTempTree runtime_;
    QString socket_;
    QString xDisplay_;
    QProcess process_;
};

} // namespace test
