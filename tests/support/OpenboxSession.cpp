#include "tests/support/OpenboxSession.h"

#include "platform/vcl/WindowManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

namespace test {

namespace {

// Openbox starts in well under a second; a minute is never reached unless it hangs.
constexpr int kStartBoundMs = 60000;

} // namespace

TOpenboxSession::TOpenboxSession() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(kStartBoundMs)) {
        return;
    }
    if (!QTest::qWaitFor([] { return vcl::WindowManagerRunning(); }, kStartBoundMs)) {
        return;
    }
    // It names itself before it maps windows, and a window mapped while it starts may stay
    // unmanaged: ready once a fresh probe window shows.
    const QDeadlineTimer deadline(kStartBoundMs);
    while (!deadline.hasExpired()) {
        QWidget probe;
        probe.setGeometry(0, 0, 16, 16);
        probe.show();
        if (QTest::qWaitForWindowExposed(&probe, 1000)) {
            return;
        }
    }
}

TOpenboxSession::~TOpenboxSession() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(kStartBoundMs)) {
        process_.kill();
        process_.waitForFinished(kStartBoundMs);
    }
    (void)QTest::qWaitFor([] { return !vcl::WindowManagerRunning(); }, kStartBoundMs);
}

bool TOpenboxSession::Running() const {
    return process_.state() == QProcess::Running && vcl::WindowManagerRunning();
}

QString WindowProperty(QWidget* window, const char* property) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("-notype"),
                 QString::fromLatin1(property)});
    if (!xprop.waitForFinished(kStartBoundMs) || xprop.exitCode() != 0) {
        return {};
    }
    // NAME = "text", with xprop's escapes for quotes and backslashes.
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^[^=]+= \"(.*)\"$")).match(out);
    if (!m.hasMatch()) {
        return {};
    }
    QString text = m.captured(1);
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

} // namespace test
