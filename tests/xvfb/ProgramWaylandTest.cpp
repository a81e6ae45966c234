// The program in a Wayland session of a real compositor (weston's headless back end): with
// XWayland it runs on X11 through it, where its placement is put back as stored and the
// lock keys are read; without XWayland it says what it needs and ends.
#include "tests/support/TempTree.h"
#include "tests/xvfb/WestonSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The stored placement, as the program writes it.
constexpr char kPlacement[] = "Windows Registry Editor Version 5.00\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]\n"
                              "\"WindowMaximised\"=dword:00000000\n"
                              "\"Top\"=dword:000000c8\n"
                              "\"Left\"=dword:0000012c\n"
                              "\"Height\"=dword:0000017c\n"
                              "\"Width\"=dword:000001f4\n";

struct ToolRun {
    int ExitCode = -1;
    QString Out;
};

ToolRun Tool(const QProcessEnvironment& env, const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun run;
    if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit) {
        run.ExitCode = p.exitCode();
        run.Out = QString::fromUtf8(p.readAllStandardOutput());
    }
    return run;
}

// Where the X server has the window and how large it is, from xwininfo.
QRect XGeometry(const QProcessEnvironment& env, const QString& window) {
    const ToolRun info = Tool(env, QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto field = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1:\\s+(-?[0-9]+)").arg(QLatin1String(name)))
                .match(info.Out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

class ProgramWaylandTest : public ::testing::Test {
protected:
    QProcessEnvironment ProgramEnvironment(const test::TWestonSession& session) {
        QProcessEnvironment env = session.SessionEnvironment();
        env.insert("HOME", QString::fromStdString(home_.Root()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.Path(".config")));
        return env;
    }
    std::string Store() const { return home_.Path(".config/Tarnwell/Dormavik/registry.reg"); }
    test::TTempTree home_;
};

TEST_F(ProgramWaylandTest, WithXWaylandTheWindowRunsOnX11WithItsPlacementAndTheLockKeys) {
    test::TWestonSession session(true);
    ASSERT_TRUE(session.Running()) << session.Log().toStdString();
    ASSERT_FALSE(session.XDisplay().isEmpty()) << session.Log().toStdString();
    home_.File(".config/Tarnwell/Dormavik/registry.reg", kPlacement);

    QProcessEnvironment env = ProgramEnvironment(session);
    // As a session does that asks Qt programs to use Wayland itself.
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(DORMAVIK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Its window is a client of XWayland's X server.
    const ToolRun search =
        Tool(env, QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), QStringLiteral("^Dormavik by Tarnwell$")});
    ASSERT_EQ(search.ExitCode, 0) << "no window on " << session.XDisplay().toStdString();
    const QString window = search.Out.split('\n').first().trimmed();
    // The window is mapped before the program puts it where it was stored, so the check
    // waits for the move; the bound only ends a run in which it never comes.
    const QRect stored(300, 200, 500, 380);
    QRect placed = XGeometry(env, window);
    QElapsedTimer moving;
    moving.start();
    while (placed != stored && moving.elapsed() < 30000) {
        QTest::qWait(50);
        placed = XGeometry(env, window);
    }
    EXPECT_EQ(placed, stored) << "the stored placement";

    // Caps Lock switched on through the X server shows in the status bar (read as a screen
    // reader does) from the next tick on, at most 2 s later.
    ASSERT_EQ(
        Tool(env, QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")})
            .ExitCode,
        0);
    bool caps = false;
    QElapsedTimer waited;
    waited.start();
    while (!caps && waited.elapsed() < 30000) {
        const ToolRun read =
            Tool(env, QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/atspi_extents_client.py"),
                  QString::number(program.processId())});
        caps = read.Out.contains(QStringLiteral("\nlabel\tCAPS\t"));
    }
    EXPECT_TRUE(caps) << "the status bar never showed CAPS";
    ASSERT_EQ(
        Tool(env, QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")})
            .ExitCode,
        0);

    // File, Exit from the keyboard, through the X server; the placement is written again.
    ASSERT_EQ(Tool(env, QStringLiteral("xdotool"),
                   {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                    QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200"),
                    QStringLiteral("alt+f"), QStringLiteral("x")})
                  .ExitCode,
              0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile store(QString::fromStdString(Store()));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(store.readAll());
    EXPECT_TRUE(saved.contains("\"Left\"=dword:0000012c")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"Top\"=dword:000000c8")) << saved.toStdString();
}

TEST_F(ProgramWaylandTest, WithoutXWaylandItSaysWhatItNeedsAndEnds) {
    test::TWestonSession session(false);
    ASSERT_TRUE(session.Running()) << session.Log().toStdString();
    for (const char* platform : {"", "wayland"}) {
        SCOPED_TRACE(platform);
        QProcessEnvironment env = ProgramEnvironment(session);
        env.remove("QT_QPA_PLATFORM");
        if (*platform != '\0') {
            env.insert("QT_QPA_PLATFORM", platform);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DORMAVIK_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("dormavik: needs X11")) << err.toStdString();
        EXPECT_TRUE(err.contains("XWayland")) << err.toStdString();
    }
}

} // namespace
