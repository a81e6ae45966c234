// A form's menu bar worked with real key presses through the X server (xdotool): Alt and
// an access key open a menu with its first command highlighted, F10 and a lone Alt select
// the bar itself, and one Return runs the highlighted command.
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SystemMetrics.h"
#include "tests/xvfb/RealWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace vcl;

class MenuKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (platform xcb)";
        }
        app_ = std::make_unique<TApplication>();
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
        ASSERT_NO_FATAL_FAILURE(test::ShowActive(*form_));
    }
    void TearDown() override {
        form_.reset();
        app_.reset();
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
        // A popup left open would hold the test in its loop: closed after a while.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] {
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        stuck.start(3000 + 250 * static_cast<int>(keys.size()));
        const test::TXdotoolRun run =
            test::RunXdotool(QStringList{"key", "--delay", "250"} + keys, 15000);
        ASSERT_TRUE(run.Started);
        ASSERT_TRUE(run.Finished);
        QTest::qWait(300);
    }
    QColor BarItemColour(int index) const {
        const TRect r = form_->MenuItemRect(index);
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, form_->Left() + r.Left + 1, form_->Top() + r.Top + 1, 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TForm> form_;
    std::vector<QString> clicked_;
};

TEST_F(MenuKeyboardTest, OneReturnRunsTheHighlightedCommand) {
    struct TCase {
        QStringList keys;
        std::vector<QString> runs;
    };
    const TCase cases[] = {
        {{"alt+f", "Return"}, {"Search"}},
        {{"F10", "Return", "Return"}, {"Search"}},
        {{"F10", "Right", "Down", "Return"}, {"&About..."}},
        {{"alt", "Down", "Return"}, {"Search"}},
        {{"alt", "h", "Return"}, {"&About..."}},
        {{"F10", "Escape", "Return"}, {}},
        {{"alt", "alt", "Return"}, {}},
    };
    for (const TCase& c : cases) {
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return BarItemColour(0) == menu; }, 3000));
    Keys({"F10"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(0) == highlight; }, 3000));
    EXPECT_EQ(BarItemColour(1), menu);
    Keys({"Right"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(1) == highlight; }, 3000));
    EXPECT_EQ(BarItemColour(0), menu);
    Keys({"Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarItemColour(1) == menu; }, 3000));
    EXPECT_TRUE(clicked_.empty());
}

} // namespace
