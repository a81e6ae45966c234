// A form's menu bar worked with real key presses through the X server (xdotool): Alt and
// an access key open a menu with its first command highlighted, F10 and a lone Alt select
// the bar itself, and one Return runs the highlighted command.
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SystemMetrics.h"
#include "tests/support/RealWindowTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace vcl;

using test::kEventBoundMs;

class MenuKeyboardTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        form_.reset(CreateForm<TForm>(Application));
        form_->SetCaption("Menu test");
        form_->SetBounds(100, 100, 400, 300);
        auto* menu = new TMainMenu(form_.get());
        TMenuItem* file = Item(&menu->Items(), "&File");
        Item(file, "Search");
        Item(file, "-");
        Item(file, "E&xit");
        TMenuItem* help = Item(&menu->Items(), "&Help");
        Item(help, "&About...");
        form_->SetMenu(menu);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form_));
    }
    void TearDown() override {
        form_.reset();
        TRealWindowTest::TearDown();
    }
    TMenuItem* Item(TMenuItem* parent, const char* caption) {
        auto* item = new TMenuItem(form_.get());
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = [this, item](TObject*) { clicked_.push_back(item->Caption()); };
        parent->Add(item);
        return item;
    }
    // Presses the keys one after another while the form (and any popup's loop) runs.
    void Keys(const QStringList& keys) {
        test::TXdotoolInBackground run(QStringList{"key", "--delay", "250"} + keys);
        // A popup left open would hold the test in its loop: once xdotool has ended and
        // every key is handled, one still open is closed (and the case fails).
        bool leftOpen = false;
        QObject::connect(&run.Process(), &QProcess::finished, [&] {
            test::SyncWithServer();
            while (QWidget* popup = QApplication::activePopupWidget()) {
                leftOpen = true;
                popup->close();
            }
        });
        ASSERT_TRUE(run.Finish());
        EXPECT_FALSE(leftOpen) << "a menu stayed open";
    }
    QColor BarItemColour(int index) const {
        const TRect r = form_->MenuItemRect(index);
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, form_->Left() + r.Left + 1, form_->Top() + r.Top + 1, 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    std::unique_ptr<TForm> form_;
    std::vector<QString> clicked_;
};

TEST_F(MenuKeyboardTest, OneReturnRunsTheHighlightedCommand) {
    struct Case {
        QStringList keys;
        std::vector<QString> runs;
    };
    const Case cases[] = {
        {{"alt+f", "Return"}, {"Search"}},
        {{"F10", "Return", "Return"}, {"Search"}},
        {{"F10", "Right", "Down", "Return"}, {"&About..."}},
        {{"alt", "Down", "Return"}, {"Search"}},
        {{"alt", "h", "Return"}, {"&About..."}},
        {{"F10", "Escape", "Return"}, {}},
        {{"alt", "alt", "Return"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.join(' ').toStdString());
        clicked_.clear();
        Keys(c.keys);
        EXPECT_EQ(clicked_, c.runs);
        EXPECT_EQ(form_->OpenMenuItem(), -1);
    }
}

TEST_F(MenuKeyboardTest, F10HighlightsTheFirstItemOfTheBar) {
    const QColor menu = GetSysQColor(COLOR_MENU);
    const QColor highlight = GetSysQColor(COLOR_HIGHLIGHT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return BarItemColour(0) == menu; }, kEventBoundMs));
    Keys({"F10"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(0) == highlight; }, kEventBoundMs));
    EXPECT_EQ(BarItemColour(1), menu);
    Keys({"Right"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(1) == highlight; }, kEventBoundMs));
    EXPECT_EQ(BarItemColour(0), menu);
    Keys({"Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(1) == menu; }, kEventBoundMs));
    EXPECT_TRUE(clicked_.empty());
}

} // namespace
