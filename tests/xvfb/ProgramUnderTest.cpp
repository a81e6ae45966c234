/*
 * Gives each test a private home and a scratch tree, prepares the environment the program will
 * start with, and kills the program afterwards if it still runs.
 */
#include "tests/xvfb/ProgramUnderTest.h"

#include "app/core/TextRules.h"
#include "platform/rtl/SysUtils.h"

namespace test {

void TProgramUnderTest::SetUp() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY") || !env.contains("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "needs an X server and a D-Bus session (scripts/with-display)";
    }
    env.insert("HOME", QString::fromStdString(home_.Root()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.Path(".config")));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Qt's AT-SPI bridge answers even when no screen reader has asked for it.
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

void TProgramUnderTest::TearDown() {
    // Also reached after a skip or a clean exit, when there is no process to end.
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(30000);
    }
}

void TProgramUnderTest::Aged(const std::string& relative, std::int64_t secondsAgo,
                             std::string_view content) {
    tree_.File(relative, content);
    tree_.SetAccessTime(relative, now_ - secondsAgo);
}

QString TProgramUnderTest::Day(std::int64_t secondsAgo) const {
    // A copy, so the shared settings keep their own date format.
    vcl::TFormatSettings fs = vcl::FormatSettings;
    ForceNumericShortDate(fs);
    // Integer division drops the time of day, in UTC: five seconds into day 20000, ten seconds ago
    // is day 19999.
    return vcl::DateToStr((now_ - secondsAgo) / kDay + 25569, fs);
}

} // namespace test
