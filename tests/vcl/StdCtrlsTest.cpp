/*
 * Drives edit and button controls in a host window with simulated keys and clicks, and checks the
 * properties and events that result. Handlers count their calls in local variables, so a test can
 * tell a missing event from a doubled one. Keyboard tests first activate the window and set the
 * focus, since Tab, Enter and access keys depend on both. Text can be set before the window is
 * shown, and the change event already fires then.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Application.h"
#include "tests/support/ControlHost.h"
#include "tests/support/ScopedOverride.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace vcl;

// A shown, active top-level window holding the controls under test.
class StdCtrlsTest : public test::TControlHostTest {
protected:
    StdCtrlsTest() : TControlHostTest({400, 200}) {}
};

TEST_F(StdCtrlsTest, EditTextAndChangeEvent) {
    auto* edit = Add<TEdit>(8, 8);
    EXPECT_EQ(edit->Width(), 121);
    EXPECT_EQ(edit->Height(), 21);
    int changes = 0;
    edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, edit);
        ++changes;
    };
    edit->SetText("120");
    EXPECT_EQ(edit->Text(), "120");
    EXPECT_EQ(edit->Caption(), "120");
    edit->SetText("120"); // same text: no change
    EXPECT_EQ(changes, 1);
    edit->SetCaption("Abc");
    // Text and caption are two names for one value, so setting the caption also raises the change
    // event.
    EXPECT_EQ(edit->Text(), "Abc");
    EXPECT_EQ(changes, 2);

    ShowHostActive();
    edit->LineEdit()->setFocus();
    // With everything selected, the first key replaces "Abc" and the second appends. Each key is
    // one change, which takes the count from 2 to 4.
    edit->SelectAll();
    QTest::keyClicks(edit->LineEdit(), "7x");
    EXPECT_EQ(edit->Text(), "7x");
    EXPECT_EQ(changes, 4);

    // The limit also cuts text set by code, not just typed text; 0 means no limit.
    edit->SetMaxLength(3);
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Text(), "abc");
    edit->SetMaxLength(0);
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Text(), "abcdef");
}

TEST_F(StdCtrlsTest, TabOrderFollowsTheProperty) {
    // The edits are created, and placed from top to bottom, in the opposite order to their tab
    // order, so the focus can only move as expected if the property decides.
    auto* second = Add<TEdit>(8, 8);
    auto* first = Add<TEdit>(8, 40);
    auto* third = Add<TButton>(8, 80);
    third->SetTabOrder(2);
    second->SetTabOrder(1);
    first->SetTabOrder(0);

    ShowHostActive();
    first->Widget()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second->Widget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), third->Widget());
}

TEST_F(StdCtrlsTest, ButtonCaptionAccessKeyAndClick) {
    auto* button = Add<TButton>(8, 8);
    EXPECT_EQ(button->Width(), 75);
    EXPECT_EQ(button->Height(), 25);
    button->SetCaption("&Search");
    // The button keeps the ampersand in its text because Qt derives the Alt+S shortcut from it.
    EXPECT_EQ(button->PushButton()->text(), "&Search");
    // Assistive technology reads the caption without the access-key marker.
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(button->Widget());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->text(QAccessible::Name), "Search");
    EXPECT_EQ(acc->role(), QAccessible::PushButton);

    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    ShowHostActive();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // An access key clicks the button the animated way, a moment later.
    QTest::keyClick(host_->Widget(), Qt::Key_S, Qt::AltModifier);
    // The click comes from the event loop after the key press, so the count is awaited instead of
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 2; }));
}

TEST_F(StdCtrlsTest, AnErrorInAClickHandlerGoesToTheErrorBox) {
    auto* button = Add<TButton>(8, 8);
    // Declared before the override, whose lambda writes to them by reference, so they outlive it.
    QString caption, text;
    const test::TScopedOverride errorBox(Application->ErrorBoxHook,
                                         [&](const QString& c, const QString& t) {
                                             caption = c;
                                             text = t;
                                         });
    Application->SetTitle("Dormavik");
    button->OnClick = [](TObject*) { throw Exception("Invalid argument to date encode"); };
    ShowHostActive();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(caption, "Dormavik");
    // The exception text has no final full stop; one is added on the way to the error box, and the
    // application title becomes the box's caption.
    EXPECT_EQ(text, "Invalid argument to date encode.");
}

TEST_F(StdCtrlsTest, DefaultAndCancelButtonsTakeEnterAndEscape) {
    auto* edit = Add<TEdit>(8, 8);
    auto* ok = Add<TButton>(8, 40);
    auto* cancel = Add<TButton>(100, 40);
    auto* other = Add<TButton>(200, 40);
    int okClicks = 0, cancelClicks = 0, otherClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };
    other->OnClick = [&](TObject*) { ++otherClicks; };
    ok->SetDefault(true);
    cancel->SetCancel(true);
    EXPECT_TRUE(ok->PushButton()->isDefault());
    ShowHostActive();

    edit->Widget()->setFocus();
    // Return and the keypad's Enter are different key codes in Qt, and both must reach the default
    // button although the edit has the focus.
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    QTest::keyClick(edit->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(okClicks, 2);
    QTest::keyClick(edit->Widget(), Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);

    // A focused button takes Enter itself.
    other->Widget()->setFocus();
    QTest::keyClick(other->Widget(), Qt::Key_Return);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(okClicks, 2);

    // A disabled default button ignores Enter; no longer default, Enter does nothing.
    edit->Widget()->setFocus();
    ok->SetEnabled(false);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    ok->SetEnabled(true);
    ok->SetDefault(false);
    cancel->SetCancel(false);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    QTest::keyClick(edit->Widget(), Qt::Key_Escape);
    // Same counts as before the disabled and reset steps, so none of the last three key presses
    // clicked a button.
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(cancelClicks, 1);
}

} // namespace
