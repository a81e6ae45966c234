/*
 * Checks message boxes at three levels: the form that is built, the modal call that shows it and
 * returns an answer, and the hooks that replace the box or the beep. The construction tests create
 * a form without showing it and inspect its caption, icon, buttons, layout and accessible texts.
 * The modal tests first set up a helper whose timers run inside the box's own event loop, because
 * the call under test blocks until the box is answered. The hook tests install a replacement for
 * one scope and check that the earlier value returns.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Labels.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/ScopedOverride.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Gives null when nothing is modal and also when the modal window is some other kind of form, so
// callers need a single check.
TMessageForm* OpenBox() {
    QWidget* w = QApplication::activeModalWidget();
    return w == nullptr ? nullptr : dynamic_cast<TMessageForm*>(TControl::FromWidget(w));
}

// Acts on the next modal message box as soon as it is up, so ShowModal() returns without a
// person. A box that is still up after a few seconds is closed and the test fails.
class ModalAnswerer {
public:
    // Must be constructed before the call that opens the box, since that call does not return
    // until the box is answered. Both timers are members, so their connections end with the object
    // and the captured this cannot outlive it.
    explicit ModalAnswerer(std::function<void(TMessageForm&)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            TMessageForm* box = OpenBox();
            // Keys go to the active window, as a person's do.
            if (box == nullptr || done_ || !box->Active()) {
                return;
            }
            // Set before the action runs, because the action may itself process events, as the
            // minimising test does while waiting for activation. The next tick of the poll would
            // otherwise start the action a second time.
            done_ = true;
            act_(*box);
        });
        // Closing the modal window lets the blocked call return, so the test run continues after
        // the failure is recorded. The five seconds count from construction and an answer does not
        // stop them, so one helper should serve one box and then go out of scope.
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            ADD_FAILURE() << "message box not answered";
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->close();
            }
        });
        poll_.start(10);
        watchdog_.setSingleShot(true);
        watchdog_.start(5000);
    }
    bool Done() const { return done_; }

private:
    std::function<void(TMessageForm&)> act_;
    QTimer poll_;
    QTimer watchdog_;
    bool done_ = false;
};

// Keeps the order of the box's button list and leaves the "&" mnemonic marks in the texts.
std::vector<std::string> Captions(const TMessageForm& box) {
    std::vector<std::string> texts;
    for (const TButton* b : box.Buttons) {
        texts.push_back(b->Caption().toStdString());
    }
    return texts;
}

QRect Rect(const TControl* c) {
    return c->BoundsRect();
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // An application object that already exists is used as it is. One made here belongs to the
        // fixture, which gtest creates anew for every test, so it goes away with the test.
        if (Application == nullptr) {
            app_ = std::make_unique<TApplication>();
        }
    }
    std::unique_ptr<TApplication> app_;
};

TEST_F(Dialogs, CaptionsAndIconsPerKind) {
    struct Case {
        TMsgDlgType type;
        const char* caption;
        QStyle::StandardPixmap icon;
    };
    const Case cases[] = {
        {TMsgDlgType::mtWarning, "Warning", QStyle::SP_MessageBoxWarning},
        {TMsgDlgType::mtError, "Error", QStyle::SP_MessageBoxCritical},
        {TMsgDlgType::mtInformation, "Information", QStyle::SP_MessageBoxInformation},
        {TMsgDlgType::mtConfirmation, "Confirm", QStyle::SP_MessageBoxQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(MessageDlgCaption(c.type), c.caption);
        // The text contains markup on purpose: the label must show the tags as typed and not turn
        // part of it bold.
        const auto box = CreateMessageDialog(MessageDlgCaption(c.type), "x <b>y</b>", c.type, mbOK);
        EXPECT_EQ(box->Caption(), c.caption);
        EXPECT_EQ(box->Widget()->windowTitle(), c.caption);
        EXPECT_EQ(box->DlgType(), c.type);
        // A form of the window layer: its own dialog frame, nothing from the desktop.
        EXPECT_EQ(box->BorderStyle(), bsDialog);
        EXPECT_EQ(box->BorderIcons(), TBorderIcons{biSystemMenu});
        EXPECT_TRUE(box->Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(box->CaptionBarRect().IsEmpty());
        ASSERT_NE(box->Image, nullptr);
        // Both pictures are turned into QImage because that type compares by pixel content.
        EXPECT_EQ(box->Image->Picture().toImage(),
                  QApplication::style()->standardIcon(c.icon).pixmap(QSize(32, 32)).toImage());
        ASSERT_NE(box->Message, nullptr);
        EXPECT_EQ(box->Message->Caption(), "x <b>y</b>");
        EXPECT_EQ(box->Message->LabelWidget()->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->Detail, nullptr);
    }
    const auto custom = CreateMessageDialog("Own", "t", TMsgDlgType::mtCustom, mbOK);
    const auto warning = CreateMessageDialog("Warning", "t", TMsgDlgType::mtWarning, mbOK);
    // A custom box has no icon. The warning box built beside it supplies the position where an
    // icon would have been.
    EXPECT_EQ(custom->Image, nullptr);
    EXPECT_EQ(custom->Message->Left(), warning->Image->Left()) << "the text takes the icon's place";
}

TEST_F(Dialogs, AssistiveTechnologyHearsAWarningAsAnAlertAndReadsItsText) {
    struct Case {
        TMsgDlgType type;
        QAccessible::Role role;
    };
    // Warnings and errors take the alert role, while information and confirmation remain ordinary
    // dialogs. The description joins text and detail with a line break.
    for (const Case c : {Case{TMsgDlgType::mtWarning, QAccessible::AlertMessage},
                         Case{TMsgDlgType::mtError, QAccessible::AlertMessage},
                         Case{TMsgDlgType::mtInformation, QAccessible::Dialog},
                         Case{TMsgDlgType::mtConfirmation, QAccessible::Dialog}}) {
        const auto box = CreateMessageDialog(MessageDlgCaption(c.type), "The text.", c.type, mbOK,
                                             "The detail.");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box->Widget());
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role) << MessageDlgCaption(c.type).toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), MessageDlgCaption(c.type));
        EXPECT_EQ(iface->text(QAccessible::Description), "The text.\nThe detail.");
    }
    const auto plain =
        CreateMessageDialog("Information", "Only this.", TMsgDlgType::mtInformation, mbOK);
    // With no detail the description is the text alone, without a trailing line break.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(plain->Widget())->text(QAccessible::Description),
        "Only this.");
}

TEST_F(Dialogs, ButtonsWithDefaultAndEscape) {
    struct Case {
        TMsgDlgButtons buttons;
        std::vector<std::string> captions;
        const char* defaultButton;
        const char* escapeButton; // "" for none
    };
    // Buttons appear in a fixed order whatever the order of the flags: mbCancel | mbNo | mbYes
    // gives Yes, No, Cancel. Escape goes to Cancel if present, else to No, else to a lone OK, and
    // Retry with Ignore has no escape button. An empty set still yields an OK button, so the box
    // can be answered.
    const Case cases[] = {
        {mbCancel | mbNo | mbYes, {"&Yes", "&No", "Cancel"}, "&Yes", "Cancel"},
        {mbYes | mbNo, {"&Yes", "&No"}, "&Yes", "&No"},
        {mbRetry | mbIgnore, {"&Retry", "&Ignore"}, "&Retry", ""},
        {0, {"OK"}, "OK", "OK"},
        {mbOK, {"OK"}, "OK", "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        const auto box = CreateMessageDialog("c", "t", TMsgDlgType::mtConfirmation, c.buttons);
        EXPECT_EQ(Captions(*box), c.captions);
        std::string defaults;
        std::string escapes;
        for (const TButton* b : box->Buttons) {
            // The captions are joined, so two default buttons would give a string such as
            // "&Yes&No" and fail the comparison. This checks that there is exactly one as well as
            // which one it is.
            defaults += b->Default() ? b->Caption().toStdString() : "";
            escapes += b->Cancel() ? b->Caption().toStdString() : "";
        }
        EXPECT_EQ(defaults, c.defaultButton);
        EXPECT_EQ(escapes, c.escapeButton);
        EXPECT_EQ(box->ActiveControl(), box->Buttons.front());
    }
}

TEST_F(Dialogs, LayoutFitsTextDetailAndButtons) {
    // Four hundred repeats of five characters, less the trailing space, make 1999 characters on
    // one line, enough to force wrapping.
    const QString longText = QString("word ").repeated(400).trimmed();
    struct Case {
        const char* name;
        QString text;
        QString detail;
    };
    const Case cases[] = {
        {"short", "Done", ""},
        {"long", longText, ""},
        {"detail", "/data/a.txt Could Not Be Compressed.", "a <b>b</b> & c"},
        {"lines", "one\ntwo\nthree", "four\nfive"},
    };
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = CreateMessageDialog("Warning", c.text, TMsgDlgType::mtWarning,
                                             mbYes | mbNo | mbCancel, c.detail);
        const QRect client(0, 0, box->ClientWidth(), box->ClientHeight());
        const QRect message = Rect(box->Message);
        EXPECT_TRUE(client.contains(message));
        EXPECT_FALSE(message.intersects(Rect(box->Image)));
        EXPECT_LE(message.width(), halfScreen + 1) << "a long line wraps";
        // The label shows the whole text: its wrapped height fits the rectangle given.
        QLabel* label = box->Message->LabelWidget();
        // heightForWidth() gives the height the wrapped text needs at this width. A larger value
        // than the label's height would mean that lines are cut off.
        EXPECT_LE(label->heightForWidth(message.width()), message.height());
        // Gathers the area taken by icon, text and, if present, detail, so the button row can be
        // checked against the lowest of them.
        QRect above = message.united(Rect(box->Image));
        if (c.detail.isEmpty()) {
            EXPECT_EQ(box->Detail, nullptr);
        } else {
            ASSERT_NE(box->Detail, nullptr);
            EXPECT_EQ(box->Detail->Caption(), c.detail);
            EXPECT_EQ(box->Detail->LabelWidget()->textFormat(), Qt::PlainText);
            const QRect detail = Rect(box->Detail);
            EXPECT_TRUE(client.contains(detail));
            EXPECT_GE(detail.top(), message.bottom()) << "under the text";
            EXPECT_EQ(detail.left(), message.left());
            EXPECT_LE(box->Detail->LabelWidget()->heightForWidth(detail.width()), detail.height());
            above = above.united(detail);
        }
        // One row of buttons under everything, centred, none overlapping.
        ASSERT_EQ(box->Buttons.size(), 3u);
        const QRect first = Rect(box->Buttons.front());
        const QRect last = Rect(box->Buttons.back());
        EXPECT_GT(first.top(), above.bottom());
        EXPECT_TRUE(client.contains(first.united(last)));
        // QRect::right() is the last column inside the rectangle, hence the extra 1. In a client
        // 300 wide with buttons from 30 to 269, the gaps are 30 and 300 - 1 - 269 = 30. A
        // difference of one is allowed for an odd remainder.
        EXPECT_LE(std::abs(first.left() - (client.width() - 1 - last.right())), 1);
        for (size_t i = 1; i < box->Buttons.size(); ++i) {
            EXPECT_EQ(Rect(box->Buttons[i]).top(), first.top());
            EXPECT_GT(Rect(box->Buttons[i]).left(), Rect(box->Buttons[i - 1]).right());
        }
    }
}

TEST_F(Dialogs, HookAnswersInsteadOfABox) {
    std::vector<TMessageDlgRequest> seen;
    TModalResult r = mrNone;
    {
        // The override lasts until the end of the inner block, so the check after it sees the hook
        // as it was before.
        const test::TScopedOverride answer(MessageDlgHook, [&](const TMessageDlgRequest& req) {
            seen.push_back(req);
            // The hook is asked before any window appears, so no modal widget exists at this
            // point.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            return TModalResult{mrNo};
        });
        // This form takes its caption from the type, which is why the first request carries
        // "Confirm". The second call passes its own caption and a detail.
        r = MessageDlg("Replace?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
        MessageDlg("Warning", "Not done.", TMsgDlgType::mtWarning, mbOK, "Reason.");
    }
    EXPECT_EQ(MessageDlgHook, nullptr) << "the hook is put back";
    EXPECT_EQ(r, mrNo);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Caption, "Confirm");
    EXPECT_EQ(seen[0].Text, "Replace?");
    EXPECT_EQ(seen[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(seen[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(seen[0].Detail, "");
    EXPECT_EQ(seen[1].Detail, "Reason.");
}

TEST_F(Dialogs, RealBoxAnswersThePressedButton) {
    ModalAnswerer answer([](TMessageForm& box) {
        EXPECT_EQ(box.Caption(), "Warning");
        EXPECT_EQ(box.Message->Caption(), "Disk is full");
        EXPECT_EQ(box.DlgType(), TMsgDlgType::mtWarning);
        EXPECT_TRUE(box.Modal());
        EXPECT_EQ(box.Widget()->windowModality(), Qt::ApplicationModal);
        for (TButton* b : box.Buttons) {
            // The caption is compared with its mnemonic mark, as the button stores it.
            if (b->Caption() == "&Retry") {
                // The click ends the modal loop, and the blocked MessageDlg() call below returns
                // this button's result.
                b->PushButton()->click();
            }
        }
    });
    EXPECT_EQ(MessageDlg("Disk is full", TMsgDlgType::mtWarning, mbRetry | mbCancel), mrRetry);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Dialogs, RealBoxAnswersTheKeyboard) {
    struct Case {
        const char* name;
        TMsgDlgButtons buttons;
        std::vector<Qt::Key> keys;
        TModalResult expected;
    };
    // Tab moves the focus from Yes to No. After that Return presses the focused button rather than
    // the original default, so both Tab cases answer mrNo.
    const Case cases[] = {
        {"Escape on a lone OK", mbOK, {Qt::Key_Escape}, mrOk},
        {"Return on a lone OK", mbOK, {Qt::Key_Return}, mrOk},
        {"Space on a lone OK", mbOK, {Qt::Key_Space}, mrOk},
        {"Return presses the default", mbYes | mbNo | mbCancel, {Qt::Key_Return}, mrYes},
        {"Escape presses Cancel", mbYes | mbNo | mbCancel, {Qt::Key_Escape}, mrCancel},
        {"Escape presses No", mbYes | mbNo, {Qt::Key_Escape}, mrNo},
        {"Tab, Space", mbYes | mbNo, {Qt::Key_Tab, Qt::Key_Space}, mrNo},
        {"Tab, Return", mbYes | mbNo, {Qt::Key_Tab, Qt::Key_Return}, mrNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own helper, since one that has answered ignores later boxes.
        ModalAnswerer answer([&c](TMessageForm& box) {
            for (Qt::Key key : c.keys) {
                // The focus is looked up again for every key because a Tab just sent may have
                // moved it. The box itself receives the key if nothing has the focus.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : box.Widget(), key);
            }
        });
        EXPECT_EQ(MessageDlg("Question", TMsgDlgType::mtConfirmation, c.buttons), c.expected);
        EXPECT_TRUE(answer.Done());
    }
}

TEST_F(Dialogs, ClosingTheBoxAnswersCancel) {
    // Closing the window answers mrCancel even though OK is the only button, whereas Escape on the
    // same box presses OK and gives mrOk.
    ModalAnswerer answer([](TMessageForm& box) { box.Widget()->close(); });
    EXPECT_EQ(MessageDlg("Done", TMsgDlgType::mtInformation, mbOK), mrCancel);
    EXPECT_TRUE(answer.Done());
}

TEST_F(Dialogs, MinimisingTheProgramTakesTheBoxAlong) {
    // Set near the end of the action, so the test cannot pass if the box was answered without the
    // checks having run.
    bool checked = false;
    ModalAnswerer answer([&](TMessageForm& box) {
        // The desktop here has a window manager: the box is iconified with the forms.
        Application->AppWindow().ShowWindow(SW_MINIMIZE);
        EXPECT_TRUE(box.HiddenByApplication());
        EXPECT_TRUE(box.Widget()->isMinimized());
        EXPECT_EQ(OpenBox(), &box) << "still the modal window";
        // The program's window is restored, not the box, so the box has to come back along with
        // it.
        Application->AppWindow().ShowWindow(SW_RESTORE);
        EXPECT_FALSE(box.HiddenByApplication());
        EXPECT_FALSE(box.Widget()->isMinimized());
        EXPECT_TRUE(box.Widget()->isVisible());
        // The key below goes to the focus widget, which exists only once the box is active again.
        // This wait processes events.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box.Widget()));
        checked = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(MessageDlg("Done", TMsgDlgType::mtInformation, mbOK), mrOk);
    EXPECT_TRUE(checked);
}

TEST_F(Dialogs, MessageBeepHook) {
    std::vector<unsigned> beeps;
    {
        const test::TScopedOverride outer(MessageBeepHook,
                                          [&](unsigned type) { beeps.push_back(type); });
        MessageBeep(MB_ICONWARNING);
        {
            // While both overrides are in place only the inner one is called, and it records 0
            // instead of the type. The outer one records 0x30 before it and 0x40 after it.
            const test::TScopedOverride inner(MessageBeepHook,
                                              [&](unsigned) { beeps.push_back(0); });
            MessageBeep(MB_ICONWARNING);
        }
        MessageBeep(MB_ICONINFORMATION);
    }
    EXPECT_EQ(MessageBeepHook, nullptr);
    EXPECT_EQ(beeps, (std::vector<unsigned>{0x30, 0, 0x40}))
        << "each override puts back the one before";
}

} // namespace
