// The whole program: its start-up, the loop and the end, run in this process with a
// temporary home, and the executable itself started without a display.
#include "app/Program.h"

#include "app/FormMain.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedOverride.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace vcl;

// Runs the real program inside the test process, possibly several times in one test. The temporary
// home lasts for the whole test, so what one run saves is what the next run reads.
class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program makes its own application object, and Run expects none to be left at its
        // end, so the test must start without one. A failure here skips the test body.
        ASSERT_EQ(Application, nullptr) << "another test left its application object";
        env_.Set("HOME", home_.Root());
        // Set along with HOME, because a value from the user's own session would otherwise take
        // precedence over the .config folder of the temporary home.
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
    }

    // Starts the program; `drive` acts on the main window once the loop runs and must
    // end the program. False when the window never came up.
    bool Run(const std::function<void(TfrmMain&)>& drive) {
        bool driven = false;
        // Queued before the program starts and fired once events are processed. That is why
        // frmMain is looked up inside the lambda: it does not exist yet when the timer is set.
        QTimer::singleShot(0, [&] {
            if (frmMain == nullptr || !QTest::qWaitForWindowExposed(frmMain->Widget())) {
                // Without this the loop would run on with nobody to end it; Run then returns false
                // and the caller's ASSERT_TRUE fails.
                Application->Terminate();
                return;
            }
            driven = true;
            drive(*frmMain);
        });
        // Blocks until drive has ended the program, so the locals captured by reference outlive
        // the lambda's use of them.
        EXPECT_EQ(RunDormavik(), 0);
        // Everything is gone again: the window, the application and the registry object.
        EXPECT_EQ(frmMain, nullptr);
        EXPECT_EQ(Application, nullptr);
        EXPECT_EQ(SharedRegistry, nullptr);
        return driven;
    }
    static void CloseByCaptionButton(TfrmMain& f) {
        // Clicks the middle of the close button's rectangle, so the window closes through its
        // mouse handling and not by a direct call to Close.
        const QPoint close = f.CaptionButtonRects().Close.ToQRect().center();
        QTest::mouseClick(f.Widget()->window(), Qt::LeftButton, {}, close);
    }

    test::TTempTree home_;
    test::TScopedEnv env_;
};

// Four runs share one home, and from the second on each checks what the run before it saved, so
// their order matters. They leave by different routes: the menu twice, the caption button and
// Close.
TEST_F(MainProgramTest, FirstStartAndThePlacementOfEveryNextStart) {
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(Application->Title(), "Dormavik");
        EXPECT_EQ(Application->MainForm(), &f);
        EXPECT_NE(SharedRegistry, nullptr);
        EXPECT_FALSE(FormatSettings.ShortDateFormat.contains("mmm", Qt::CaseInsensitive))
            << "the short-date rule ran before the window";
        EXPECT_TRUE(f.Visible());
        // A first start sits at 25, 25 with the designed size.
        EXPECT_EQ(f.BoundsRect(), QRect(25, 25, 432, 294));
        // Differs from the first-start placement in all four numbers, so the next run can tell
        // saved values from defaults.
        f.SetBounds(140, 120, 500, 380);
        f.Exit1->Click();
    }));
    const QString store =
        QString::fromStdString(home_.Path(".config/Tarnwell/Dormavik/registry.reg"));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << store.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[HKEY_CURRENT_USER\\Software\\Tarnwell\\Dormavik]"))
        << text.toStdString();
    // The store writes the number as eight hexadecimal digits: the left edge of 140 is 8c.
    EXPECT_TRUE(text.contains("\"Left\"=dword:0000008c")) << text.toStdString();
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(f.BoundsRect(), QRect(140, 120, 500, 380)) << "saved by File, Exit";
        f.SetBounds(60, 70, 480, 360);
        CloseByCaptionButton(f);
    }));
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(f.BoundsRect(), QRect(60, 70, 480, 360)) << "saved by the caption button";
        f.SetWindowState(wsMaximized);
        f.Exit1->Click();
    }));
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(f.WindowState(), wsMaximized);
        f.Close();
    }));
}

TEST_F(MainProgramTest, ADamagedSettingsFileIsKeptAndTheUserToldOnce) {
    const std::string folder = home_.Path(".config/Tarnwell/Dormavik");
    // Put in place before the first run, so the program meets it while starting.
    home_.File(".config/Tarnwell/Dormavik/registry.reg", "not a settings file");
    std::vector<TMessageDlgRequest> boxes;
    const test::TScopedOverride beep(MessageBeepHook, [](unsigned) {});
    // Stays in place over both runs below, so boxes counts the messages of the two starts
    // together.
    const test::TScopedOverride box(MessageDlgHook, [&](const TMessageDlgRequest& r) {
        EXPECT_NE(Application, nullptr) << "shown once the application is initialised";
        boxes.push_back(r);
        return mrOk;
    });
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(f.BoundsRect(), QRect(25, 25, 432, 294)) << "a first start";
        f.SetBounds(140, 120, 500, 380);
        f.Exit1->Click();
    }));
    const QStringList kept =
        QDir(QString::fromStdString(folder)).entryList({"registry.reg.damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QString::fromStdString(folder) + "/" + kept[0];
    QFile old(keptPath);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The damaged content must survive byte for byte under its new name, since a fresh
    // registry.reg takes its place.
    EXPECT_EQ(old.readAll(), "not a settings file");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, DamagedSettingsMessage(keptPath));
    EXPECT_EQ(boxes[0].Caption, "Information");

    // The fresh file keeps the placement; the next start says nothing.
    ASSERT_TRUE(Run([](TfrmMain& f) {
        EXPECT_EQ(f.BoundsRect(), QRect(140, 120, 500, 380));
        f.Exit1->Click();
    }));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST(MainProgramDisplayTest, ChoosesX11WheneverAnXServerAnswersAndSaysWhenNoneDoes) {
    // Stands in for trying a real X server: only ":5" answers, so ":6" and ":7" are displays that
    // are set but dead.
    auto xAt = [](const std::string& display) { return display == ":5"; };
    struct Case {
        // The values are the Qt platform, DISPLAY, WAYLAND_DISPLAY and, where given, whether the
        // platform came from the command line. {"wayland", ":5", "wayland-0"} ends up on xcb, but
        // with true added the named platform is followed.
        TDisplayEnvironment env;
        // An empty string is not the same as nullptr: it means the window can be shown and the
        // choice names no platform of its own.
        const char* platform; // asked of Qt; nullptr: no window can be shown
        const char* says;
    };
    const Case cases[] = {
        {{"", "", ""}, nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {{"", ":5", ""}, "xcb", ""},
        {{"", ":6", ""}, nullptr, "cannot open the display \":6\""},
        {{"xcb", ":5", ""}, "xcb", ""},
        {{"wayland;xcb", ":7", ""}, nullptr, "cannot open the display \":7\""},
        // A Wayland session with XWayland runs the window on X11, whatever the session
        // prefers for Qt programs.
        {{"", ":5", "wayland-0"}, "xcb", ""},
        {{"wayland", ":5", "wayland-0"}, "xcb", ""},
        {{"wayland-egl;xcb", ":5", "wayland-0"}, "xcb", ""},
        // Without XWayland it says what it needs.
        {{"", "", "wayland-0"}, nullptr, "XWayland"},
        {{"wayland", "", "wayland-0"}, nullptr, "DISPLAY is not set"},
        {{"xcb", ":6", "wayland-0"}, nullptr, "the display \":6\" does not answer"},
        // What needs no session, and a platform named on the command line, are followed.
        {{"offscreen", "", ""}, "", ""},
        {{"minimal:enable_fonts", "", ""}, "", ""},
        {{"wayland", ":5", "wayland-0", true}, "", ""},
        {{"xcb", ":5", "", true}, "", ""},
        {{"xcb", ":6", "wayland-0", true}, nullptr, "XWayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env.Platform + "|" + c.env.Display + "|" + c.env.WaylandDisplay +
                     (c.env.PlatformArgument ? "|argument" : ""));
        const TDisplayChoice choice = ChooseDisplay(c.env, xAt, "prog");
        if (c.platform != nullptr) {
            EXPECT_EQ(choice.Problem, "");
            EXPECT_EQ(choice.Platform, c.platform);
        } else {
            // says is only a fragment of the message, while the hint on the next line is required
            // in each refusal and carries the program name passed to ChooseDisplay.
            EXPECT_NE(choice.Problem.find(c.says), std::string::npos) << choice.Problem;
            EXPECT_NE(choice.Problem.find("xvfb-run -a prog"), std::string::npos) << choice.Problem;
            EXPECT_EQ(choice.Problem.find('\n'), std::string::npos);
        }
    }

    test::TScopedEnv env;
    env.Set("QT_QPA_PLATFORM", "xcb");
    EXPECT_EQ(CurrentDisplayEnvironment({"dormavik"}).Platform, "xcb");
    EXPECT_FALSE(CurrentDisplayEnvironment({"dormavik"}).PlatformArgument);
    // The environment still says xcb here, so getting offscreen shows that the command line wins
    // over QT_QPA_PLATFORM.
    const TDisplayEnvironment argued =
        CurrentDisplayEnvironment({"dormavik", "-platform", "offscreen"});
    EXPECT_EQ(argued.Platform, "offscreen");
    EXPECT_TRUE(argued.PlatformArgument);
}

// Starts the built executable as a process of its own, because its exit code and error output are
// what is being checked.
TEST(MainProgramDisplayTest, TheProgramWithoutADisplaySaysSoInOneLine) {
    struct Case {
        const char* platform;
        const char* display;
        const char* says;
    };
    for (const Case c : {Case{nullptr, nullptr, "are not set"},
                         Case{"xcb", ":93", "cannot open the display \":93\""}}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed first, so that the desktop session running the tests cannot lend the child a
        // display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
        // Platform and display are set together; a case without a platform leaves all three
        // variables unset.
        if (c.platform != nullptr) {
            env.insert("QT_QPA_PLATFORM", c.platform);
            env.insert("DISPLAY", c.display);
        }
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DORMAVIK_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        // Qt aborts the process when it cannot start its platform plugin, which would show here as
        // a crash exit. Code 1 means the program noticed the problem first and ended by itself.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // One newline means a single, finished line, with no further messages around it.
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(err.contains("xvfb-run -a ")) << err.toStdString();
    }
}

} // namespace
