// The about box's memory line on a machine with a very large memory figure, as a screen
// reader's user finds it: the label and the figure each readable in full, side by side,
// inside the panel and the dialog, at 1x and at 2x.
#include "tests/support/TempTree.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Reads the about box from outside, through the accessibility tree, and checks the text and
// placing of its two memory lines. For each scale ReadAboutBox starts the host program on a
// made-up meminfo file, lets a Python client print what it finds for that process, and turns the
// lines into records of role, name, own rectangle and parent's rectangle. The test then picks the
// records it needs by name with Find and compares their rectangles.
struct Accessible {
    QString Role;
    QString Name;
    QRect Rect;
    QRect ParentRect;
};

class AboutMemoryLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = QProcessEnvironment::systemEnvironment();
        if (!env_.contains("DISPLAY") || !env_.contains("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs an X server and a D-Bus session (scripts/with-display)";
        }
        // Home and configuration point into the temporary tree, so the user's own settings have no
        // say in the result.
        env_.insert("HOME", QString::fromStdString(home_.Root()));
        env_.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.Path(".config")));
        env_.insert("QT_QPA_PLATFORM", "xcb");
        // Qt otherwise offers its accessibility tree only when the desktop reports that assistive
        // technology is in use.
        env_.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // The expected figure has commas between its groups of digits, which depends on the
        // locale.
        env_.insert("LC_ALL", "en_US.UTF-8");
        // 16 digits of kB: 1,234,567,890,123,456 KB.
        home_.File("meminfo", "MemTotal: 1234567890123456 kB\nMemAvailable: 617283945061728 kB\n");
    }

    // What the client reads of the about box shown at that scale.
    std::vector<Accessible> ReadAboutBox(const QString& scale) {
        std::vector<Accessible> read;
        QProcess host;
        QProcessEnvironment env = env_;
        // The scale goes into a copy, so env_ stays the same for the next run.
        env.insert("QT_SCALE_FACTOR", scale);
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QStringLiteral(ABOUT_BOX_HOST), {QString::fromStdString(home_.Path("meminfo"))});
        if (!host.waitForStarted(30000)) {
            // The function returns a value, so it cannot use ASSERT; it records the failure and
            // returns an empty list, on which the caller's own ASSERT then stops the test.
            ADD_FAILURE() << "the about box did not start";
            return read;
        }
        QProcess client;
        // Only the error channel is passed through; standard output is kept, as it is parsed
        // below.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start("/usr/bin/python3",
                     {QStringLiteral(QT_TESTCASE_SOURCEDIR "/xvfb/atspi_extents_client.py"),
                      QString::number(host.processId())});
        const bool done = client.waitForFinished(60000) && client.exitCode() == 0;
        // The host is ended before the client's result is looked at, so a failed client does not
        // leave the about box open.
        host.kill();
        host.waitForFinished(30000);
        if (!done) {
            ADD_FAILURE() << "the client failed";
            return read;
        }
        for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split('\n')) {
            const QStringList f = line.split('\t');
            // A record has ten fields: role, name, four numbers for the item and four for its
            // parent. Other lines are passed over, such as the empty string that split leaves
            // after a final newline.
            if (f.size() != 10) {
                continue;
            }
            auto rect = [&](int i) {
                return QRect(f[i].toInt(), f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt());
            };
            read.push_back({f[0], f[1], rect(2), rect(6)});
        }
        return read;
    }

    // Gives a copy of the first match in the client's order, or nothing.
    static std::optional<Accessible> Find(const std::vector<Accessible>& items,
                                          const std::function<bool(const Accessible&)>& is) {
        for (const Accessible& a : items) {
            if (is(a)) {
                return a;
            }
        }
        return std::nullopt;
    }

    test::TTempTree home_;
    QProcessEnvironment env_;
};

TEST_F(AboutMemoryLineTest, LabelAndFigureSideBySideInFull) {
    for (const QString scale : {"1", "2"}) {
        SCOPED_TRACE(scale.toStdString());
        const std::vector<Accessible> items = ReadAboutBox(scale);
        const auto window = Find(items, [](const Accessible& a) {
            return a.Name == "About Dormavik" &&
                   (a.Role == "dialog" || a.Role == "frame" || a.Role == "window");
        });
        const auto label = Find(items, [](const Accessible& a) {
            return a.Name == "Physical Memory Available to Windows:";
        });
        const auto figure = Find(items, [](const Accessible& a) { return a.Name.endsWith(" KB"); });
        const auto loadLabel =
            Find(items, [](const Accessible& a) { return a.Name == "Memory in Use:"; });
        const auto load = Find(items, [](const Accessible& a) { return a.Name.endsWith(" %"); });
        // The optionals are dereferenced below, so a missing item has to end the test here.
        ASSERT_TRUE(window && label && figure && loadLabel && load);

        EXPECT_EQ(figure->Name, "1,234,567,890,123,456 KB");
        EXPECT_EQ(load->Name, "50 %");
        for (const auto& [l, f] : {std::pair{*label, *figure}, std::pair{*loadLabel, *load}}) {
            SCOPED_TRACE(f.Name.toStdString());
            EXPECT_FALSE(l.Rect.intersects(f.Rect)) << "the figure covers its label";
            // QRect::right() is left + width - 1: a label at 10 and 100 wide ends at 109, and a
            // figure starting at 110 passes.
            EXPECT_GT(f.Rect.left(), l.Rect.right());
            EXPECT_EQ(f.Rect.top(), l.Rect.top());
            // Inside the panel, and the panel inside the dialog.
            EXPECT_TRUE(f.ParentRect.contains(f.Rect));
            EXPECT_TRUE(window->Rect.contains(f.ParentRect));
        }
        // The two figures start at one place.
        EXPECT_EQ(figure->Rect.left(), load->Rect.left());
    }
}

} // namespace
