#include "platform/vcl/Dialogs.h"

#include "tests/support/ScopedOverride.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Acts on the next modal message box as soon as it is up, so exec() returns without a
// person. A box that is still up after a few seconds is closed and the test fails.
class TModalAnswerer {
public:
    explicit TModalAnswerer(std::function<void(QMessageBox&)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || done_) {
                return;
            }
            done_ = true;
            act_(*box);
        });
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
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
    QTimer watchdog_;
    bool done_ = false;
};

// Button texts in a fixed order: the layout order is the platform's.
std::vector<std::string> buttonTexts(const QMessageBox& box) {
    std::vector<std::string> texts;
    for (QAbstractButton* b : box.buttons()) {
        texts.push_back(b->text().toStdString());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST(Dialogs, CaptionsAndIconsPerKind) {
    struct Case {
        TMsgDlgType type;
        const char* caption;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {TMsgDlgType::mtWarning, "Warning", QMessageBox::Warning},
        {TMsgDlgType::mtError, "Error", QMessageBox::Critical},
        {TMsgDlgType::mtInformation, "Information", QMessageBox::Information},
        {TMsgDlgType::mtConfirmation, "Confirm", QMessageBox::Question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(MessageDlgCaption(c.type), c.caption);
        const auto box = CreateMessageDialog(MessageDlgCaption(c.type), "x <b>y</b>", c.type, mbOK);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), "x <b>y</b>");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    }
}

TEST(Dialogs, DetailIsTheInformativeLineInPlainText) {
    const auto plain = CreateMessageDialog("c", "t", TMsgDlgType::mtWarning, mbOK);
    EXPECT_EQ(plain->informativeText(), "");
    const auto box = CreateMessageDialog("c", "t", TMsgDlgType::mtWarning, mbOK, "a <b>b</b> & c");
    EXPECT_EQ(box->informativeText(), "a <b>b</b> & c");
    const auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(Dialogs, ButtonsWithDefaultAndEscape) {
    const auto box =
        CreateMessageDialog("c", "t", TMsgDlgType::mtConfirmation, mbCancel | mbNo | mbYes);
    EXPECT_EQ(buttonTexts(*box), (std::vector<std::string>{"&No", "&Yes", "Cancel"}));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "&Yes");
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), "Cancel");

    const auto none = CreateMessageDialog("c", "t", TMsgDlgType::mtWarning, 0);
    EXPECT_EQ(buttonTexts(*none), (std::vector<std::string>{"OK"}));
    EXPECT_EQ(none->escapeButton(), none->defaultButton());
}

TEST(Dialogs, HookAnswersInsteadOfABox) {
    std::vector<TMessageDlgRequest> seen;
    TModalResult r = mrNone;
    {
        const test::TScopedOverride answer(MessageDlgHook, [&](const TMessageDlgRequest& req) {
            seen.push_back(req);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            return TModalResult{mrNo};
        });
        r = MessageDlg("Replace?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
    }
    EXPECT_EQ(MessageDlgHook, nullptr) << "the hook is put back";
    EXPECT_EQ(r, mrNo);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, "Confirm");
    EXPECT_EQ(seen[0].Text, "Replace?");
    EXPECT_EQ(seen[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(seen[0].Buttons, mbYes | mbNo);
}

TEST(Dialogs, RealBoxAnswersThePressedButton) {
    TModalAnswerer answer([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Warning");
        EXPECT_EQ(box.text(), "Disk is full");
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == "&Retry") {
                b->click();
            }
        }
    });
    EXPECT_EQ(MessageDlg("Disk is full", TMsgDlgType::mtWarning, mbRetry | mbCancel), mrRetry);
    EXPECT_TRUE(answer.Done());
}

TEST(Dialogs, RealSingleButtonBoxClosesWithEscape) {
    TModalAnswerer answer([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("Done", TMsgDlgType::mtInformation, mbOK), mrOk);
    EXPECT_TRUE(answer.Done());
}

TEST(Dialogs, MessageBeepHook) {
    std::vector<unsigned> beeps;
    {
        const test::TScopedOverride outer(MessageBeepHook,
                                          [&](unsigned type) { beeps.push_back(type); });
        MessageBeep(MB_ICONWARNING);
        {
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
