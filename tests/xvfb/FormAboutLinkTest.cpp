// The about box's home-page link as a screen reader's user finds it: a real AT-SPI client
// (about_link_atspi_client.py) sees a link with a press action, and pressing it hands the
// address to the desktop's opener (here a recorder in place of xdg-open).
#include "tests/support/TempTree.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(AboutLinkTest, AClientFindsTheLinkAndItsPressOpensTheHomePage) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY") || !env.contains("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs an X server and a D-Bus session (scripts/with-display)";
    }
    test::TTempTree home;
    home.File("meminfo", "MemTotal: 1024 kB\nMemAvailable: 512 kB\n");
    // What the desktop's opener is asked, written down instead of opened.
    const std::string opened = home.Path("opened");
    home.File("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    ::chmod(home.Path("bin/xdg-open").c_str(), 0755);
    env.insert("HOME", QString::fromStdString(home.Root()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.Path(".config")));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("PATH", QString::fromStdString(home.Path("bin")) + ":" + env.value("PATH"));
    env.insert("DEFAULT_BROWSER", QString::fromStdString(home.Path("bin/xdg-open")));

    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(ABOUT_BOX_HOST), {QString::fromStdString(home.Path("meminfo"))});
    ASSERT_TRUE(host.waitForStarted(10000));
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start("/usr/bin/python3",
                 {QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/about_link_atspi_client.py"),
                  QString::number(host.processId())});
    ASSERT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()).trimmed(),
              "link\tTarnwell Home Page On The Internet\tPress");

    QFile record(QString::fromStdString(opened));
    EXPECT_TRUE(QTest::qWaitFor([&] { return record.exists(); }, 30000)) << "nothing was opened";
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(record.readAll()).trimmed(), "https://tarnwell.example/");
    host.kill();
    host.waitForFinished(10000);
}

} // namespace
