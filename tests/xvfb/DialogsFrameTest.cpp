// The message box and the folder picker on a real X server, with and without a window
// manager (openbox): each draws the classic frame and caption itself, the window manager
// adds no frame of its own, and the caption dragged with the real pointer (xdotool) moves
// the window.
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ShellBrowse.h"
#include "platform/vcl/SystemMetrics.h"
#include "tests/support/OpenboxSession.h"
#include "tests/support/RealWindowTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <xcb/xcb.h>

namespace {

using namespace vcl;
using test::kEventBoundMs;
using test::MouseAt;
using test::Xdotool;

// The colour the X server shows at a point of the form (window coordinates).
QColor OnScreen(const TForm& f, const QPoint& p) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, f.Left() + p.x(), f.Top() + p.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

// A cardinal list property of a window as xprop prints it ("0, 0, 0, 0"); empty if unset.
std::string CardinalProperty(QWidget* w, const char* property) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("-notype"),
                 QString::fromLatin1(property)});
    if (!xprop.waitForFinished(kEventBoundMs) || xprop.exitCode() != 0) {
        return {};
    }
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype eq = out.indexOf(QStringLiteral(" = "));
    return eq < 0 ? std::string() : out.mid(eq + 3).toStdString();
}

// Sees the pointer taken over by another client (a window manager beginning a move): the
// X server tells the window the pointer was in that it left it for a grab. Listens on a
// connection of its own, so the toolkit's choice of events is left as it is.
class PointerGrabWatch {
public:
    explicit PointerGrabWatch(WId window) : c_(xcb_connect(nullptr, nullptr)) {
        const std::uint32_t mask = XCB_EVENT_MASK_LEAVE_WINDOW;
        xcb_change_window_attributes(c_, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK,
                                     &mask);
        xcb_flush(c_);
    }
    ~PointerGrabWatch() { xcb_disconnect(c_); }
    PointerGrabWatch(const PointerGrabWatch&) = delete;
    PointerGrabWatch& operator=(const PointerGrabWatch&) = delete;

    bool Seen() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_LEAVE_NOTIFY &&
                reinterpret_cast<xcb_leave_notify_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB) {
                seen_ = true;
            }
            std::free(event);
        }
        return seen_;
    }

private:
    xcb_connection_t* c_;
    bool seen_ = false;
};

int PickerCallback(HWND hwnd, unsigned message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        auto* drive = reinterpret_cast<std::function<void(QWidget*)>*>(data);
        QWidget* w = dynamic_cast<TBrowseDialog*>(hwnd)->Widget();
        QTimer::singleShot(0, w, [drive, w] { (*drive)(w); });
    }
    return 0;
}

class DialogsFrameTest : public test::TRealWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    DialogsFrameTest()
        : TRealWindowTest(GetParam() ? test::TDesktop::WindowManager : test::TDesktop::BareServer) {
    }
    bool WithWindowManager() const { return GetParam(); }

    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Application->SetTitle("Dormavik");
    }

    // On the open window w: the classic caption on the screen, no frame from the window
    // manager, the exact title, a drag of the caption moves it; then Escape answers it, which
    // closed() tells.
    void CheckFrameAndDrag(QWidget* w, const char* title, const std::function<bool()>& closed) {
        auto* f = dynamic_cast<TForm*>(TControl::FromWidget(w));
        ASSERT_NE(f, nullptr) << "a form of the window layer";
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kEventBoundMs));
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, kEventBoundMs));
        EXPECT_EQ(test::WindowProperty(w, "_NET_WM_NAME"), title);
        EXPECT_EQ(test::WindowProperty(w, "WM_NAME"), title);
        // Motif hints "flags, functions, decorations, ...": decorations given, and none.
        const QStringList motif =
            QString::fromStdString(CardinalProperty(w, "_MOTIF_WM_HINTS")).split(", ");
        ASSERT_GE(motif.size(), 3) << motif.join(", ").toStdString();
        EXPECT_NE(motif[0].toUInt(nullptr, 16) & 0x2, 0u) << motif.join(", ").toStdString();
        EXPECT_EQ(motif[2].toUInt(nullptr, 16), 0u) << motif.join(", ").toStdString();
        if (WithWindowManager()) {
            EXPECT_EQ(CardinalProperty(w, "_NET_FRAME_EXTENTS"), "0, 0, 0, 0");
        }

        PointerGrabWatch grab(w->winId());
        const TRect bar = f->CaptionBarRect();
        const TRect close = f->CaptionButtonRects().Close;
        ASSERT_FALSE(close.IsEmpty());
        // Caption background right of the text and left of the close button.
        const QPoint plain(close.Left - 4, (bar.Top + bar.Bottom) / 2);
        const QColor caption = GetSysQColor(COLOR_ACTIVECAPTION);
        EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(*f, plain) == caption; }, kEventBoundMs))
            << OnScreen(*f, plain).name().toStdString() << " instead of "
            << caption.name().toStdString();
        EXPECT_EQ(OnScreen(*f, {close.Left, close.Top}), GetSysQColor(COLOR_3DLIGHT))
            << "the close button's raised face";
        // The raised outer edge of the frame.
        EXPECT_EQ(OnScreen(*f, {f->Width() / 2, f->Height() - 1}), GetSysQColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(OnScreen(*f, {f->Width() / 2, f->Height() - 2}), GetSysQColor(COLOR_BTNSHADOW));

        // Step by step, so a window manager that moves the window sees each step.
        const QPoint before(f->Left(), f->Top());
        const QPoint from = before + plain;
        const QPoint offset(60, 40);
        // The first few pixels begin the drag: the form moves itself, or asks the window
        // manager to, which takes the pointer over from then on; a step given before that
        // would reach the form instead.
        ASSERT_TRUE(
            Xdotool(MouseAt(from) + QStringList{"mousedown", "1"} + MouseAt(from + QPoint(3, 3))));
        if (WithWindowManager()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return grab.Seen(); }, kEventBoundMs))
                << "the window manager did not begin the move";
        }
        for (const QPoint& step : {offset / 2, offset}) {
            ASSERT_TRUE(Xdotool(MouseAt(from + step)));
        }
        ASSERT_TRUE(Xdotool({"mouseup", "1"}));
        // Without a window manager the form follows the pointer exactly; a window manager
        // starts its move where it first hears of it, a few pixels on.
        const int slack = WithWindowManager() ? 4 : 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QPoint moved = QPoint(f->Left(), f->Top()) - before;
                return std::abs(moved.x() - offset.x()) <= slack &&
                       std::abs(moved.y() - offset.y()) <= slack;
            },
            kEventBoundMs))
            << f->Left() - before.x() << "," << f->Top() - before.y();
        // Moved on the screen too, not only in the toolkit's account.
        EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(*f, plain) == caption; }, kEventBoundMs));
        EXPECT_TRUE(w->isVisible());

        ASSERT_TRUE(QTest::qWaitForWindowActive(w, kEventBoundMs));
        ASSERT_TRUE(Xdotool({"key", "Escape"}));
        EXPECT_TRUE(QTest::qWaitFor(closed, kEventBoundMs));
    }
};

TEST_P(DialogsFrameTest, WarningBoxDrawsTheClassicFrameAndMoves) {
    bool checked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || !w->isVisible()) {
            return;
        }
        poll.stop();
        auto* box = dynamic_cast<TForm*>(TControl::FromWidget(w));
        ASSERT_NE(box, nullptr);
        // The modal loop ends, and the box goes, once this timer's call is done.
        CheckFrameAndDrag(w, "Warning", [box] { return box->ModalResult() != mrNone; });
        checked = true;
        if (w->isVisible()) {
            w->close();
        }
    });
    poll.start();
    EXPECT_EQ(MessageDlg("Could Not Be Compressed.", TMsgDlgType::mtWarning, mbOK), mrOk)
        << "Escape answers the lone OK";
    EXPECT_TRUE(checked);
}

TEST_P(DialogsFrameTest, FolderPickerDrawsTheClassicFrameAndMoves) {
    bool checked = false;
    std::function<void(QWidget*)> drive = [&](QWidget* w) {
        CheckFrameAndDrag(w, "Browse for Folder", [w] { return !w->isVisible(); });
        checked = true;
        if (w->isVisible()) {
            w->close();
        }
    };
    BROWSEINFO bi;
    bi.lpszTitle = "Search From";
    bi.lpfn = PickerCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&drive);
    const TItemIDListPtr chosen(SHBrowseForFolder(&bi));
    EXPECT_EQ(chosen, nullptr) << "Escape cancels";
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, DialogsFrameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Openbox" : "BareServer";
                         });

} // namespace
