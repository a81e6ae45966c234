// Standard controls on a real X server, worked with real key presses through the XTEST
// extension (xdotool): push buttons by Return, and what an edit field shows of a long text.
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/RealWindowTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vcl;

using test::kEventBoundMs;

class ControlsKeyboardTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        form_.reset(CreateForm<TForm>(Application));
        form_->SetCaption("Keyboard test");
        form_->SetBounds(100, 100, 400, 200);
    }
    void TearDown() override {
        form_.reset();
        TRealWindowTest::TearDown();
    }
    void ShowActive() { ASSERT_NO_FATAL_FAILURE(TRealWindowTest::ShowActive(*form_)); }
    TButton* Button(const QString& caption, int left, int* clicks) {
        auto* b = new TButton(form_.get());
        b->SetParent(form_.get());
        b->SetCaption(caption);
        b->SetBounds(left, 20, 75, 25);
        b->OnClick = [clicks](TObject*) { ++*clicks; };
        return b;
    }
    // Presses a key through the X server; returns once the form has handled it.
    static void Key(const QString& key) {
        ASSERT_TRUE(test::Xdotool({QStringLiteral("key"), key}));
    }

    std::unique_ptr<TForm> form_;
};

TEST_F(ControlsKeyboardTest, ReturnPressesTheFocusedButton) {
    int firstClicks = 0;
    int secondClicks = 0;
    TButton* first = Button("&First", 20, &firstClicks);
    TButton* second = Button("&Second", 120, &secondClicks);
    ShowActive();

    struct Case {
        bool firstIsDefault;
        const char* key;
    };
    const Case cases[] = {
        {false, "Return"},
        {false, "KP_Enter"},
        {true, "Return"}, // the focused button takes Return, not the default one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.firstIsDefault ? " with a default button" : ""));
        first->SetDefault(c.firstIsDefault);
        firstClicks = secondClicks = 0;
        second->Widget()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return second->Widget()->hasFocus(); }, kEventBoundMs));
        Key(c.key);
        EXPECT_EQ(secondClicks, 1);
        EXPECT_EQ(firstClicks, 0);
    }

    // Space still presses it; a disabled button is never pressed.
    secondClicks = 0;
    Key("space");
    EXPECT_EQ(secondClicks, 1);
    second->SetEnabled(false);
    Key("Return");
    EXPECT_EQ(secondClicks, 1);
}

TEST_F(ControlsKeyboardTest, ALongTextShowsItsStart) {
    auto* edit = new TEdit(form_.get());
    edit->SetParent(form_.get());
    edit->SetBounds(8, 56, 201, 21);
    const QString path = "/home/someone/Documents/Tarnwell/a folder with a long name/and more";
    edit->SetText(path);
    ShowActive();
    QLineEdit* line = edit->LineEdit();
    EXPECT_EQ(line->cursorPosition(), 0);
    // The first characters are where the field begins.
    EXPECT_EQ(line->cursorPositionAt(QPoint(4, line->height() / 2)), 0);
    EXPECT_EQ(edit->Text(), path);
}

} // namespace
