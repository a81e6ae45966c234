// The status bar's size grip on a real X server, dragged with the real pointer (xdotool):
// it sizes a normal window, and a maximised window shows none and keeps its place.
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StatusBar.h"
#include "tests/support/RealWindowTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

using test::kEventBoundMs;

// On a bare X server: a window manager sizes windows itself.
class StatusBarGripTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        form_.reset(CreateForm<TForm>(Application));
        form_->SetCaption("Grip test");
        form_->SetBounds(100, 100, 400, 300);
        bar_ = new TStatusBar(form_.get());
        bar_->SetParent(form_.get());
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form_));
    }
    void TearDown() override {
        form_.reset();
        TRealWindowTest::TearDown();
    }

    QSizeGrip* Grip() const { return bar_->Widget()->findChild<QSizeGrip*>(); }
    QRect Bounds() const {
        return QRect(form_->Left(), form_->Top(), form_->Width(), form_->Height());
    }
    // Drags from the middle of the bar's bottom-right corner cell, by (dx, dy).
    void DragCorner(int dx, int dy) {
        const QPoint from =
            bar_->Widget()->mapToGlobal(QPoint(bar_->Width() - 4, bar_->Height() - 4));
        const QPoint to = from + QPoint(dx, dy);
        using test::MouseAt;
        ASSERT_TRUE(test::Xdotool(MouseAt(from) + QStringList{"mousedown", "1"} +
                                  MouseAt(from + QPoint(2, 2)) + MouseAt((from + to) / 2) +
                                  MouseAt(to) + QStringList{"mouseup", "1"}));
    }

    std::unique_ptr<TForm> form_;
    TStatusBar* bar_ = nullptr;
};

TEST_F(StatusBarGripTest, SizesANormalWindowAndIsGoneWhenMaximised) {
    ASSERT_NE(Grip(), nullptr);
    EXPECT_TRUE(Grip()->isVisible());
    DragCorner(40, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Width() == 440; }, kEventBoundMs))
        << form_->Width();
    EXPECT_EQ(form_->Height(), 330);
    EXPECT_EQ(form_->Left(), 100);

    form_->SetWindowState(wsMaximized);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form_->Widget()->geometry() == work; }, kEventBoundMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Grip()->isVisible(); }, kEventBoundMs));
    DragCorner(-300, -200);
    EXPECT_EQ(form_->WindowState(), wsMaximized);
    EXPECT_EQ(form_->Widget()->geometry(), work);

    form_->SetWindowState(wsNormal);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Bounds() == QRect(100, 100, 440, 330); }, kEventBoundMs))
        << Bounds().width();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Grip()->isVisible(); }, kEventBoundMs));
}

} // namespace
