// The gradient caption on a real X server: a form that has lost the activation, with the
// inactive gradient switched off, paints the inactive gradient where another window
// uncovers its caption.
#include "forms/TGradFormSrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "tests/support/RealWindowTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

using test::kEventBoundMs;

// On a bare X server, where uncovering shows the frame at once.
class GradientExposeTest : public test::TRealWindowTest {
protected:
    template <class F> std::unique_ptr<F> Open(const QString& caption, const QRect& r) {
        std::unique_ptr<F> f(CreateForm<F>(Application));
        f->SetCaption(caption);
        f->SetBounds(r.x(), r.y(), r.width(), r.height());
        EXPECT_NO_FATAL_FAILURE(ShowActive(*f));
        return f;
    }
    // The colour the X server shows at a point of the form (window coordinates).
    static QColor OnScreen(TForm& f, int x, int y) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, f.Left() + x, f.Top() + y, 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
};

TEST_F(GradientExposeTest, UncoveredCaptionShowsTheInactiveGradient) {
    auto form = Open<TGradientForm>("Gradient", QRect(100, 100, 400, 300));
    ASSERT_FALSE(form->GradientOnInactive());
    const TRect caption = form->GetCaptionRect();
    // A point of the caption's text-free middle, and the band that covers it.
    const int x = caption.Left + caption.Width() / 2;
    const int y = caption.Top + 2;
    int band = 0;
    while (TGradientForm::BandEdge(caption.Width(), form->GradientColors(), band + 1) <=
           x - caption.Left) {
        ++band;
    }
    const QColor inactiveGradient = ColorToQColor(form->GradientTable(0, band));
    const QColor activeGradient = ColorToQColor(form->GradientTable(1, band));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return OnScreen(*form, x, y) == activeGradient; }, kEventBoundMs));

    // Another window over the middle of the caption takes the activation.
    {
        auto cover = Open<TForm>("Cover", QRect(form->Left() + x - 50, form->Top() - 20, 100, 80));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Active(); }, kEventBoundMs));
        test::SyncWithServer();
    }
    // Gone: what it uncovers is painted anew, in the inactive colours of the gradient.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return OnScreen(*form, x, y) == inactiveGradient; }, kEventBoundMs))
        << OnScreen(*form, x, y).name().toStdString() << " instead of "
        << inactiveGradient.name().toStdString();
}

} // namespace
