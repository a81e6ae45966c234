/*
 * Starts a headless weston in a private runtime folder, waits for it to be ready, and stops it on
 * destruction. Readiness is read from outside: the socket file must exist and, with XWayland, the
 * log must name the display. That same folder and socket name, plus the display if found, then
 * make up the environment handed to client programs.
 */
#include "tests/xvfb/WestonSession.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

namespace {

QString LogPath(const TTempTree& runtime) {
    return QString::fromStdString(runtime.Path("weston.log"));
}

} // namespace

// The process id keeps socket names of parallel test processes apart: process 4711 gets
// dormavik-wayland-4711.
TWestonSession::TWestonSession(bool xwayland)
    : socket_(QStringLiteral("dormavik-wayland-%1").arg(::getpid())) {
    // The compositor refuses a runtime folder others may read.
    ::chmod(runtime_.Root().c_str(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.Root()));
    // The surrounding session's displays are dropped, so weston does not inherit them.
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "WAYLAND_SOCKET"}) {
        env.remove(name);
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{QStringLiteral("--backend=headless-backend.so"),
                     QStringLiteral("--socket=") + socket_,
                     QStringLiteral("--width=1280"),
                     QStringLiteral("--height=1024"),
                     QStringLiteral("--idle-time=0"),
                     QStringLiteral("--log=") + LogPath(runtime_)};
    if (xwayland) {
        args << QStringLiteral("--xwayland");
    }
    process_.start(QStringLiteral("weston"), args);
    if (!process_.waitForStarted(10000)) {
        return;
    }
    const QString socketPath = QString::fromStdString(runtime_.Path(socket_.toStdString()));
    const QRegularExpression listening(QStringLiteral("xserver listening on display (:[0-9]+)"));
    (void)QTest::qWaitFor(
        [&] {
            // A weston that has exited ends the wait at once instead of using up the 30 seconds;
            // one still running without its socket is polled again.
            if (process_.state() != QProcess::Running || !QFileInfo::exists(socketPath)) {
                return process_.state() != QProcess::Running;
            }
            if (!xwayland) {
                return true;
            }
            // The log is read anew on each poll, as weston is still writing it; "xserver listening
            // on display :1" yields ":1".
            const QRegularExpressionMatch m = listening.match(Log());
            if (m.hasMatch()) {
                xDisplay_ = m.captured(1);
            }
            return m.hasMatch();
        },
        30000);
}

TWestonSession::~TWestonSession() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // A polite stop comes first, so weston can end its XWayland too; kill follows only after 10
    // seconds. The members, runtime folder included, are still alive here.
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool TWestonSession::Running() const {
    return process_.state() == QProcess::Running &&
           QFileInfo::exists(QString::fromStdString(runtime_.Path(socket_.toStdString())));
}

QString TWestonSession::Log() const {
    QFile log(LogPath(runtime_));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QProcessEnvironment TWestonSession::SessionEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.Root()));
    env.insert("WAYLAND_DISPLAY", socket_);
    env.insert("XDG_SESSION_TYPE", "wayland");
    // An inherited DISPLAY would lead X clients to the outer server, so it goes even when no
    // XWayland display replaces it.
    env.remove("DISPLAY");
    if (!xDisplay_.isEmpty()) {
        env.insert("DISPLAY", xDisplay_);
    }
    return env;
}

} // namespace test
