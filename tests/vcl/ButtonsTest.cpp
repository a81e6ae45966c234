#include "platform/vcl/Buttons.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/ControlHost.h"

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

class ButtonsTest : public test::TControlHostTest {
protected:
    static QImage Render(TControl* c) { return c->Widget()->grab().toImage(); }

    // A form with an edit field and the given buttons, made by `design`.
    TForm* MakeDialog() {
        TForm* form = CreateForm<TForm>(Application);
        form->SetBounds(10, 10, 300, 150);
        edit_ = new TEdit(form);
        edit_->SetParent(form);
        return form;
    }
    template <class C> C* AddTo(TForm* form, int left) {
        auto* c = new C(form);
        c->SetParent(form);
        c->SetBounds(left, 60, 75, 25);
        return c;
    }

    TEdit* edit_ = nullptr;
};

TEST_F(ButtonsTest, BitBtnKinds) {
    auto* btn = Add<TBitBtn>();
    EXPECT_TRUE(btn->Glyph().isNull());
    btn->SetKind(TBitBtnKind::bkOK);
    EXPECT_EQ(btn->Caption(), "OK");
    EXPECT_TRUE(btn->Default());
    EXPECT_FALSE(btn->Cancel());
    EXPECT_EQ(btn->ModalResult(), mrOk);
    EXPECT_FALSE(btn->Glyph().isNull());
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(btn->Widget());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->text(QAccessible::Name), "OK");

    btn->SetKind(TBitBtnKind::bkCancel);
    EXPECT_EQ(btn->Caption(), "Cancel");
    EXPECT_FALSE(btn->Default());
    EXPECT_TRUE(btn->Cancel());
    EXPECT_EQ(btn->ModalResult(), mrCancel);
    // Back to custom: what the kind set stays until changed.
    btn->SetKind(TBitBtnKind::bkCustom);
    EXPECT_EQ(btn->Caption(), "Cancel");
}

TEST_F(ButtonsTest, BitBtnPlacesGlyphAndCaption) {
    struct Case {
        int room, glyph, text, margin, spacing, glyphAt, textAt;
    };
    const Case cases[] = {
        {100, 18, 40, -1, 4, 19, 41},  // centred together, fixed spacing
        {100, 18, 40, -1, -1, 14, 46}, // equal gaps around and between
        {100, 18, 40, 2, 4, 2, 24},    // fixed from the edge
        {100, 18, 40, 2, -1, 2, 40},   // caption centred in what is left
        {100, 0, 40, -1, 4, 30, 30},   // caption alone is centred
        {100, 18, 0, -1, 4, 41, 59},   // glyph alone is centred
        {30, 18, 40, -1, 4, 0, 22},    // too narrow: never a negative margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " " << c.glyph << " " << c.text << " "
                                        << c.margin << " " << c.spacing);
        const auto at = TBitBtn::PlaceContent(c.room, c.glyph, c.text, c.margin, c.spacing);
        EXPECT_EQ(at.glyph, c.glyphAt);
        EXPECT_EQ(at.text, c.textAt);
    }

    // The painted face follows the placement: with Margin 4 the glyph's green is near the
    // left edge, and with the glyph on the right it is near the right edge.
    auto* btn = Add<TBitBtn>();
    btn->SetBounds(0, 0, 120, 30);
    btn->SetKind(TBitBtnKind::bkOK);
    btn->SetMargin(4);
    auto greenColumns = [&] {
        const QImage img = Render(btn);
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x) {
            for (int y = 0; y < img.height(); ++y) {
                const QColor px = img.pixelColor(x, y);
                if (px.green() > 90 && px.red() < 60 && px.blue() < 60) {
                    if (first < 0) {
                        first = x;
                    }
                    last = x;
                }
            }
        }
        return std::pair(first, last);
    };
    auto [first, last] = greenColumns();
    ASSERT_GE(first, 0);
    EXPECT_LT(first, 20);
    btn->SetLayout(TButtonLayout::blGlyphRight);
    std::tie(first, last) = greenColumns();
    EXPECT_GT(last, 100);
}

TEST_F(ButtonsTest, ModalResultEndsTheModalForm) {
    TForm* form = MakeDialog();
    auto* ok = AddTo<TBitBtn>(form, 100);
    ok->SetKind(TBitBtnKind::bkOK);
    auto* cancel = AddTo<TBitBtn>(form, 190);
    cancel->SetKind(TBitBtnKind::bkCancel);
    int okClicks = 0;
    ok->OnClick = [&](TObject*) {
        // The form already knows the result when the handler runs.
        EXPECT_EQ(form->ModalResult(), mrOk);
        ++okClicks;
    };
    QTimer::singleShot(0, [&] { QTest::mouseClick(ok->Widget(), Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(okClicks, 1);

    // The keyboard: Enter in the field is the default button, Escape the cancel button.
    auto typeIn = [&](Qt::Key key) {
        QTimer::singleShot(0, [&, key] {
            if (QTest::qWaitForWindowActive(form->Widget()->window())) {
                edit_->Widget()->setFocus();
            }
            QTest::keyClick(edit_->Widget(), key);
        });
        return form->ShowModal();
    };
    EXPECT_EQ(typeIn(Qt::Key_Return), mrOk);
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(typeIn(Qt::Key_Escape), mrCancel);

    // A plain button with a modal result does the same.
    auto* yes = AddTo<TButton>(form, 10);
    yes->SetModalResult(mrYes);
    QTimer::singleShot(0, [&] { QTest::mouseClick(yes->Widget(), Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), mrYes);
}

TEST_F(ButtonsTest, CloseKindClosesItsForm) {
    TForm* form = MakeDialog();
    auto* close = AddTo<TBitBtn>(form, 100);
    close->SetKind(TBitBtnKind::bkClose);
    EXPECT_EQ(close->Caption(), "&Close");
    EXPECT_EQ(close->ModalResult(), mrNone);
    bool clicked = false;
    close->OnClick = [&](TObject*) { clicked = true; };
    form->Show();
    ASSERT_TRUE(form->Visible());
    QTest::mouseClick(close->Widget(), Qt::LeftButton);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(clicked);

    // Without a form it is a plain button.
    auto* loose = Add<TBitBtn>();
    loose->SetKind(TBitBtnKind::bkClose);
    loose->OnClick = [&](TObject*) { clicked = true; };
    QTest::mouseClick(loose->Widget(), Qt::LeftButton);
    EXPECT_TRUE(clicked);
}

} // namespace
