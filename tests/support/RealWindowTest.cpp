#include "tests/support/RealWindowTest.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/WindowManager.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>

namespace test {

namespace {

// True when DISPLAY is the server scripts/with-display started for this run, where
// nothing but the tests themselves starts a window manager.
bool OnTheRunsOwnServer() {
    const char* own = std::getenv("DORMAVIK_OWN_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    return own != nullptr && display != nullptr && std::string(own) == display;
}

QString Quoted(const QStringList& args) {
    return QStringLiteral("xdotool ") + args.join(QLatin1Char(' '));
}

// How a finished (or hung) xdotool run ended, as a test result.
::testing::AssertionResult Outcome(const QStringList& args, QProcess& p, bool finished) {
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (!finished) {
        p.kill();
        p.waitForFinished(kEventBoundMs);
        return ::testing::AssertionFailure()
               << Quoted(args).toStdString() << ": did not end within " << kEventBoundMs
               << " ms, killed; standard error: \"" << errors.toStdString() << "\"";
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !errors.isEmpty()) {
        return ::testing::AssertionFailure()
               << Quoted(args).toStdString() << ": "
               << (p.exitStatus() == QProcess::NormalExit ? "exit status " : "crashed, status ")
               << p.exitCode() << "; standard error: \"" << errors.toStdString() << "\"";
    }
    SyncWithServer();
    return ::testing::AssertionSuccess();
}

// Waits with the event loop going until p has ended (false: not within kEventBoundMs). The
// state is what tells: the loop may see the end first, after which waitForFinished only
// ever answers false.
bool AwaitEnd(QProcess& p) {
    const QDeadlineTimer deadline(kEventBoundMs);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForFinished(5);
        QCoreApplication::processEvents();
    }
    return p.state() == QProcess::NotRunning;
}

// Its steps, then a query: the reply comes once the X server has done every step, so when
// xdotool ends the events they caused are on their way to the clients. The query is of the
// root window, which never goes (getmouselocation reads the window under the pointer,
// which may be going away, and then fails with BadWindow).
QStringList WithQuery(const QStringList& args) {
    return args + QStringList{QStringLiteral("getdisplaygeometry")};
}

::testing::AssertionResult NotStarted(const QStringList& args, const QProcess& p) {
    return ::testing::AssertionFailure()
           << Quoted(args).toStdString() << ": did not start: " << p.errorString().toStdString();
}

// Sees the marker event SyncWithServer sends itself.
class MarkerWatch : public QAbstractNativeEventFilter {
public:
    explicit MarkerWatch(xcb_window_t window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != window_) {
            return false;
        }
        seen_ = true;
        return true;
    }
    bool Seen() const { return seen_; }

private:
    xcb_window_t window_;
    bool seen_ = false;
};

} // namespace

void TRealWindowTest::SetUp() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server (platform xcb): run under scripts/with-display";
    }
    if (vcl::WindowManagerRunning()) {
        if (OnTheRunsOwnServer()) {
            FAIL() << "a window manager is still running on the run's own X server";
        }
        GTEST_SKIP() << "needs an X server without a window manager (scripts/with-display)";
    }
    env_.Set("HOME", home_.Root());
    env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
    if (desktop_ == TDesktop::WindowManager) {
        wm_ = std::make_unique<TOpenboxSession>();
        ASSERT_TRUE(wm_->Running()) << "openbox did not take the screen";
    }
    ASSERT_EQ(vcl::Application, nullptr) << "an application object from an earlier test";
    app_ = std::make_unique<vcl::TApplication>();
    vcl::Application->ErrorBoxHook = [this](const QString&, const QString& text) {
        errors_.push_back(text);
    };
}

void TRealWindowTest::TearDown() {
    app_.reset();
    wm_.reset();
    for (const QString& e : errors_) {
        ADD_FAILURE() << "an error escaped a handler: " << e.toStdString();
    }
}

void TRealWindowTest::ShowActive(vcl::TForm& form) {
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget(), kEventBoundMs));
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget(), kEventBoundMs));
}

::testing::AssertionResult Xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), WithQuery(args));
    if (!p.waitForStarted(kEventBoundMs)) {
        return NotStarted(args, p);
    }
    return Outcome(args, p, AwaitEnd(p));
}

QStringList MouseAt(const QPoint& p) {
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

void SyncWithServer() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on an X server";
    xcb_connection_t* c = x11->connection();
    // A window only this program knows, and an event sent to it: the X server queues it
    // behind every event it has sent us so far, so once it arrives the others have.
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    MarkerWatch watch(window);
    QCoreApplication::instance()->installNativeEventFilter(&watch);
    xcb_client_message_event_t marker{};
    marker.response_type = XCB_CLIENT_MESSAGE;
    marker.format = 32;
    marker.window = window;
    marker.type = XCB_ATOM_STRING;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&marker));
    xcb_flush(c);
    const bool seen = QTest::qWaitFor([&] { return watch.Seen(); }, kEventBoundMs);
    QCoreApplication::instance()->removeNativeEventFilter(&watch);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    // What the events before it queued inside the toolkit.
    QCoreApplication::processEvents();
    ASSERT_TRUE(seen) << "the X server did not answer within " << kEventBoundMs << " ms";
}

TXdotoolInBackground::TXdotoolInBackground(const QStringList& args) : args_(args) {
    process_.start(QStringLiteral("xdotool"), WithQuery(args));
}

TXdotoolInBackground::~TXdotoolInBackground() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kEventBoundMs);
    }
}

::testing::AssertionResult TXdotoolInBackground::Finish() {
    if (process_.state() == QProcess::NotRunning && process_.error() == QProcess::FailedToStart) {
        return NotStarted(args_, process_);
    }
    return Outcome(args_, process_, AwaitEnd(process_));
}

} // namespace test
