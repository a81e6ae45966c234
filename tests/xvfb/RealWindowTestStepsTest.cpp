// The real-window fixture's own steps: a failing xdotool step says why, and a step returns
// only once the window has handled what it caused.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/RealWindowTest.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using test::Xdotool;

class RealWindowStepsTest : public test::TRealWindowTest {};

TEST_F(RealWindowStepsTest, AFailedStepSaysHowXdotoolEnded) {
    struct Case {
        QStringList args;
        std::string told;
    };
    const Case cases[] = {
        {{"nosuchcommand"}, "exit status 1; standard error: \""},
        {{"key", "NoSuchKeyName"}, "No such key name 'NoSuchKeyName'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ::testing::AssertionResult result = Xdotool(c.args);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.told), std::string::npos)
            << result.message();
        EXPECT_NE(std::string(result.message()).find("xdotool " + c.args.join(' ').toStdString()),
                  std::string::npos)
            << result.message();
    }
}

TEST_F(RealWindowStepsTest, EachKeyIsTypedWhenItsStepReturns) {
    std::unique_ptr<vcl::TForm> form(vcl::CreateForm<vcl::TForm>(vcl::Application));
    form->SetBounds(100, 100, 300, 120);
    auto* edit = new vcl::TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(8, 8, 200, 21);
    ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
    edit->Widget()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->LineEdit()->hasFocus(); }, test::kEventBoundMs));
    // Many short steps in a row: none may be taken for one that did not end.
    QString typed;
    for (int i = 0; i < 40; ++i) {
        const QString key = QString(QChar(u'a' + i % 26));
        ASSERT_TRUE(Xdotool({"key", key}));
        typed += key;
        ASSERT_EQ(edit->Text(), typed) << "the step returned before its key was handled";
    }
}

} // namespace
