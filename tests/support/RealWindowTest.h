// What every real-window test starts from, on the X server its run has to itself
// (scripts/with-display): a home of its own, the application object, a window manager when
// the test asks for one (and none otherwise), and the real pointer and keyboard through
// the XTEST extension (xdotool), in steps that end when the events they cause are handled.
#pragma once

#include "platform/vcl/Application.h"
#include "tests/support/OpenboxSession.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vcl {
class TForm;
}

namespace test {

// The longest a step on the X server may take before the test calls it hung: steps take
// milliseconds, so this is reached only by a fault, never by a busy machine.
constexpr int kEventBoundMs = 30000;

enum class TDesktop { BareServer, WindowManager };

class TRealWindowTest : public ::testing::Test {
protected:
    explicit TRealWindowTest(TDesktop desktop = TDesktop::BareServer) : desktop_(desktop) {}
    // Skips (saying why) without an X server; fails when a window manager is there that the
    // test did not ask for, or the one it asked for does not start.
    void SetUp() override;
    // Fails for every error that escaped a handler and the test did not take from errors_.
    void TearDown() override;

    // Shows the form and waits until the X server has it on the screen and active.
    static void ShowActive(vcl::TForm& form);

    TTempTree home_;
    std::unique_ptr<vcl::TApplication> app_;
    // The texts of the error boxes of errors that escaped a handler.
    std::vector<QString> errors_;

private:
    TDesktop desktop_;
    TScopedEnv env_;
    std::unique_ptr<TOpenboxSession> wm_;
};

// Runs xdotool with the event loop going, so the windows see its events as they come, and
// returns once the X server has done its steps and this program has handled the events
// they caused. A failure says how xdotool ended: its exit status and standard error, or
// that it did not end within kEventBoundMs.
::testing::AssertionResult Xdotool(const QStringList& args);

// xdotool's arguments that move the pointer to p, in screen coordinates.
QStringList MouseAt(const QPoint& p);

// Handles every event the X server sent this program before the call.
void SyncWithServer();

// xdotool left running while the test's code waits in a loop of its own (a busy window);
// Finish waits for it and says how it ended, as Xdotool does.
class TXdotoolInBackground {
public:
    explicit TXdotoolInBackground(const QStringList& args);
    ~TXdotoolInBackground();
    TXdotoolInBackground(const TXdotoolInBackground&) = delete;
    TXdotoolInBackground& operator=(const TXdotoolInBackground&) = delete;

    ::testing::AssertionResult Finish();
    // For what is to happen the moment it ends (its finished signal).
    QProcess& Process() { return process_; }

private:
    QStringList args_;
    QProcess process_;
};

} // namespace test
