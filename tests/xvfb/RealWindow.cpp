/*
 * Runs xdotool as a child process while this process keeps handling its own window events, and
 * brings a form to the exposed, active state that real key presses need.
 */
#include "tests/xvfb/RealWindow.h"

#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace test {

TXdotoolRun RunXdotool(const QStringList& args, int timeoutMs) {
    TXdotoolRun run;
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted()) {
        return run;
    }
    run.Started = true;
    QElapsedTimer clock;
    clock.start();
    // Waiting in slices of 5 ms lets events be processed between them; one long wait would leave
    // the windows unresponsive until xdotool ended.
    while (!p.waitForFinished(5)) {
        QCoreApplication::processEvents();
        if (clock.elapsed() > timeoutMs) {
            p.kill();
            p.waitForFinished();
            return run;
        }
    }
    run.Finished = true;
    run.ExitCode = p.exitCode();
    run.Errors = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

QStringList MouseAt(const QPoint& p) {
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

void ShowActive(vcl::TForm& form) {
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
}

} // namespace test
