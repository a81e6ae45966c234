/*
 * Checks a status bar with four panels: hint, caps lock, num lock and time. Clock and lock keys
 * are replaced by fakes after construction, and most tests call the timer's handler directly and
 * read the panels, so they need no waiting. The hint travels separately, through the application's
 * single OnHint event, which the bar installs when constructed and empties when destroyed. Panel
 * widths follow from resizing, taken from the form's client width where there is a form. The
 * global time format is fixed for each test and put back afterwards.
 */
#include "controls/TZelStatusBarSrc.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "tests/support/FakeClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using os::TLockKey;
using os::TLockKeyState;

// Lock keys as a test sets them; a key without a state is unknown.
class FakeLockKeys : public os::ILockKeys {
public:
    // Keeps a reference to the fixture's map, so a test can change key states after the bar has
    // taken ownership of this object. The map must outlive the bar.
    explicit FakeLockKeys(std::map<TLockKey, std::optional<TLockKeyState>>& states)
        : states_(states) {}
    // operator[] adds an empty optional for a key that is missing, and that is the "unknown"
    // answer.
    std::optional<TLockKeyState> State(TLockKey key) override { return states_[key]; }

private:
    std::map<TLockKey, std::optional<TLockKeyState>>& states_;
};

// The date is arbitrary: the bar shows hour and minute only.
os::TLocalDateTime At(int hour, int minute) {
    return {2024, 3, 9, hour, minute, 0, 0};
}

class ZelStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (vcl::Application == nullptr) {
            app_ = std::make_unique<vcl::TApplication>();
        }
        // These settings are global to the process, so they are saved here and fixed to known
        // values. Otherwise the expected times would depend on the locale of the machine.
        savedSettings_ = vcl::FormatSettings;
        vcl::FormatSettings.TimeSeparator = ':';
        vcl::FormatSettings.TimeAMString = "AM";
        vcl::FormatSettings.TimePMString = "PM";
        form_.reset(vcl::CreateForm<vcl::TForm>(nullptr));
        // Without a border the client width equals the width set here, 424, which the resize test
        // counts on.
        form_->SetBorderStyle(vcl::bsNone);
        form_->SetBounds(0, 0, 424, 300);
        bar_ = MakeBar(form_.get());
    }
    void TearDown() override {
        // The form goes first and takes the bars it owns along, while the key map they refer to
        // still exists.
        form_.reset();
        vcl::FormatSettings = savedSettings_;
    }
    TZelStatusBar* MakeBar(vcl::TWinControl* parent) {
        // The parent is also the owner and frees the bar, so callers hold a plain pointer and
        // delete it only to end it early.
        auto* bar = new TZelStatusBar(parent);
        bar->SetParent(parent);
        // Replacing the clock and the keys after construction is early enough, because the
        // constructor leaves the lock and time panels empty until the first tick.
        bar->SetClock(std::make_unique<test::TFakeClock>(At(9, 5)));
        bar->SetLockKeys(std::make_unique<FakeLockKeys>(keys_));
        return bar;
    }
    // Calls the handler as the timer would, without the two seconds of waiting.
    void Tick(TZelStatusBar* bar) { bar->Timer()->OnTimer(bar->Timer()); }
    QString Text(int panel) const { return bar_->Panels()[panel]->Text(); }
    std::vector<int> Widths() const {
        std::vector<int> w;
        for (int i = 0; i < bar_->Panels().Count(); ++i) {
            w.push_back(bar_->Panels()[i]->Width());
        }
        return w;
    }

    std::unique_ptr<vcl::TApplication> app_;
    vcl::TFormatSettings savedSettings_;
    std::unique_ptr<vcl::TForm> form_;
    TZelStatusBar* bar_ = nullptr;
    std::map<TLockKey, std::optional<TLockKeyState>> keys_{{TLockKey::CapsLock, TLockKeyState{}},
                                                           {TLockKey::NumLock, TLockKeyState{}}};
};

TEST_F(ZelStatusBarTest, ConstructorBuildsFourPanelsAndStartsTheTimer) {
    EXPECT_FALSE(bar_->SimplePanel());
    EXPECT_EQ(bar_->SimpleText(), "Ready.");
    ASSERT_EQ(bar_->Panels().Count(), 4);
    EXPECT_EQ(Text(0), "Ready.");
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Text(2), "");
    EXPECT_EQ(Text(3), "");
    // These are the widths before any resize; the computed ones come once the form is shown.
    EXPECT_EQ(Widths(), (std::vector<int>{50, 50, 50, 50}));
    EXPECT_EQ(bar_->Timer()->Owner(), bar_);
    EXPECT_EQ(bar_->Timer()->Interval(), 2000u);
    EXPECT_TRUE(bar_->Timer()->Enabled());
    EXPECT_TRUE(bar_->Timer()->Active());
    EXPECT_TRUE(static_cast<bool>(vcl::Application->OnHint));
    EXPECT_EQ(bar_->Align(), vcl::TAlign::alBottom);
}

TEST_F(ZelStatusBarTest, InDesignModeNeitherTimerNorHint) {
    // The fixture's bar has already installed its handler, so the event is emptied first.
    // Otherwise the check below could not tell whether the second bar set it.
    vcl::Application->OnHint = nullptr;
    vcl::TComponent designer(nullptr);
    // Has to precede the construction of the bar, which takes the design state from its owner and
    // decides in the constructor whether to hook up timer and hint.
    designer.SetDesigning(true);
    TZelStatusBar bar(&designer);
    EXPECT_TRUE(bar.Designing());
    EXPECT_FALSE(bar.Timer()->Active());
    EXPECT_FALSE(bar.Timer()->OnTimer);
    EXPECT_FALSE(vcl::Application->OnHint);
    EXPECT_EQ(bar.Panels()[0]->Text(), "Ready.");
}

// Hour 0 and hour 12 both show as 12, and 13 becomes 1. The minute is padded to two digits but the
// hour is not, so 9:05 gives " 9:05 AM" with its leading blank.
TEST_F(ZelStatusBarTest, ClockShowsTwelveHourTimeWithTheLocaleDesignators) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {0, 30, " 12:30 AM"},  {0, 0, " 12:00 AM"},   {0, 59, " 12:59 AM"},
        {9, 5, " 9:05 AM"},    {11, 59, " 11:59 AM"}, {12, 0, " 12:00 PM"},
        {12, 59, " 12:59 PM"}, {13, 1, " 1:01 PM"},   {23, 59, " 11:59 PM"},
    };
    auto clock = std::make_unique<test::TFakeClock>(At(0, 0));
    // The bar owns the clock after the move. This pointer stays usable as long as the bar keeps
    // that clock.
    test::TFakeClock* fake = clock.get();
    bar_->SetClock(std::move(clock));
    for (const Case& c : cases) {
        fake->Set(At(c.hour, c.minute));
        Tick(bar_);
        EXPECT_EQ(Text(3), c.expected) << c.hour << ":" << c.minute;
    }
    // Other separators and designators; empty designators leave the trailing blank.
    vcl::FormatSettings.TimeSeparator = '.';
    vcl::FormatSettings.TimeAMString = "vorm.";
    vcl::FormatSettings.TimePMString = "nachm.";
    fake->Set(At(15, 7));
    Tick(bar_);
    EXPECT_EQ(Text(3), " 3.07 nachm.");
    vcl::FormatSettings.TimeSeparator = ':';
    vcl::FormatSettings.TimeAMString = "";
    vcl::FormatSettings.TimePMString = "";
    fake->Set(At(9, 5));
    Tick(bar_);
    EXPECT_EQ(Text(3), " 9:05 ");
}

// A panel shows its text if the key is locked or held down. The cases run in order on one bar, so
// the last one also proves that an unknown state clears the "NUM" left by the case before.
TEST_F(ZelStatusBarTest, LockPanelsShowWhileLockedOrHeldAndStayEmptyWhenUnknown) {
    struct Case {
        std::optional<TLockKeyState> caps, num;
        const char* capsText;
        const char* numText;
    };
    const Case cases[] = {
        {TLockKeyState{false, false}, TLockKeyState{false, false}, "", ""},
        {TLockKeyState{true, false}, TLockKeyState{false, false}, "CAPS", ""},
        {TLockKeyState{false, false}, TLockKeyState{true, false}, "", "NUM"},
        // Held down: on, even when the press has just switched the lock off.
        {TLockKeyState{false, true}, TLockKeyState{false, true}, "CAPS", "NUM"},
        {TLockKeyState{true, true}, TLockKeyState{true, false}, "CAPS", "NUM"},
        // Released again: off from the next tick on.
        {TLockKeyState{false, false}, TLockKeyState{true, false}, "", "NUM"},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        keys_[TLockKey::CapsLock] = c.caps;
        keys_[TLockKey::NumLock] = c.num;
        Tick(bar_);
        EXPECT_EQ(Text(1), c.capsText);
        EXPECT_EQ(Text(2), c.numText);
    }
}

TEST_F(ZelStatusBarTest, FirstTickComesTwoSecondsAfterConstruction) {
    keys_[TLockKey::CapsLock] = TLockKeyState{true, false};
    QElapsedTimer clock;
    // Started before the bar is built, so the measured time cannot come out shorter than the
    // timer's own wait. The limit of 30 seconds below merely allows for a slow machine.
    clock.start();
    TZelStatusBar* bar = MakeBar(form_.get());
    EXPECT_EQ(bar->Panels()[1]->Text(), "");
    EXPECT_EQ(bar->Panels()[3]->Text(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->Panels()[3]->Text().isEmpty(); }, 30000));
    // A coarse Qt timer may come up to 5% early, its deadline cut to the whole millisecond.
    EXPECT_GE(clock.elapsed(), 2000 * 95 / 100 - 1);
    EXPECT_EQ(bar->Panels()[1]->Text(), "CAPS");
    EXPECT_EQ(bar->Panels()[3]->Text(), " 9:05 AM");
}

TEST_F(ZelStatusBarTest, HintPanelFollowsTheApplicationHint) {
    vcl::Application->SetHint("Searching");
    EXPECT_EQ(Text(0), "Searching");
    // An empty hint clears the panel and does not bring "Ready." back.
    vcl::Application->SetHint("");
    EXPECT_EQ(Text(0), "");
    vcl::Application->SetHint("Ready.");
    EXPECT_EQ(Text(0), "Ready.");
}

TEST_F(ZelStatusBarTest, ALaterBarTakesTheHintAndDestroyingEitherEmptiesIt) {
    TZelStatusBar* second = MakeBar(form_.get());
    // The event holds one handler, so the bar made last gets the hint and the first keeps its old
    // text.
    vcl::Application->SetHint("one");
    EXPECT_EQ(second->Panels()[0]->Text(), "one");
    EXPECT_EQ(Text(0), "Ready.");
    delete bar_; // the first bar goes: the event is emptied although the second holds it
    bar_ = nullptr;
    EXPECT_FALSE(vcl::Application->OnHint);
    // No handler is left, so the second bar stays at "one" although it still exists.
    vcl::Application->SetHint("two");
    EXPECT_EQ(second->Panels()[0]->Text(), "one");
    delete second;
    EXPECT_FALSE(vcl::Application->OnHint);
}

TEST_F(ZelStatusBarTest, ResizeSetsThePanelWidthsFromTheFormWidth) {
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
    EXPECT_EQ(form_->ClientWidth(), 424);
    EXPECT_EQ(bar_->Width(), 424);
    // The first panel gets the client width less 150, here 424 - 150 = 274, and the others are
    // fixed. The fixed ones add up to 140, so the last panel is drawn wider than its nominal 60:
    // it starts at 354 and reaches the edge at 424.
    EXPECT_EQ(Widths(), (std::vector<int>{274, 40, 40, 60}));
    EXPECT_EQ(bar_->PanelRect(0).right() + 1, 274);
    EXPECT_EQ(bar_->PanelRect(1).right() + 1, 314);
    EXPECT_EQ(bar_->PanelRect(2).right() + 1, 354);
    EXPECT_EQ(bar_->PanelRect(3).right() + 1, 424);
    // 150 leaves exactly 0 for the first panel and 100 gives -50, so the stored width is not
    // clamped.
    for (const int w : {150, 100, 800}) {
        form_->SetBounds(0, 0, w, 300);
        EXPECT_EQ(Widths(), (std::vector<int>{w - 150, 40, 40, 60})) << w;
    }
}

// With no form to ask, the bar calculates from its own width: 300 - 150 = 150 for the first panel.
TEST_F(ZelStatusBarTest, ABarWhoseParentIsNoFormKeepsItsWidth) {
    vcl::TWinControl host(nullptr, new QWidget);
    host.SetBounds(0, 0, 500, 100);
    TZelStatusBar* bar = MakeBar(&host);
    // Alignment would stretch the bar to the host's 500 and override the width set below.
    bar->SetAlign(vcl::TAlign::alNone);
    host.Widget()->show();
    bar->SetWidth(300);
    EXPECT_EQ(bar->Width(), 300);
    EXPECT_EQ(bar->Panels()[0]->Width(), 150);
    EXPECT_EQ(bar->Panels()[3]->Width(), 60);
    delete bar;
}

// A bar on a form whose client width cannot be had.
class UnmeasurableFormBar : public TZelStatusBar {
public:
    using TZelStatusBar::TZelStatusBar;

protected:
    int FormClientWidth(const vcl::TForm&) const override { throw vcl::Exception("no width"); }
};

TEST_F(ZelStatusBarTest, AnUnobtainableFormWidthGivesSixHundredForty) {
    // The fixture's bar is replaced and MakeBar is not used, because that always creates the plain
    // class.
    delete bar_;
    bar_ = new UnmeasurableFormBar(form_.get());
    bar_->SetParent(form_.get());
    int resizes = 0;
    bar_->OnResize = [&](vcl::TObject*) { ++resizes; };
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Widget()));
    form_->SetBounds(0, 0, 500, 300);
    EXPECT_GE(resizes, 1);
    // 640 - 150 = 490, although the form is really 500 wide. The exception stays inside the bar,
    // and OnResize is still raised.
    EXPECT_EQ(Widths(), (std::vector<int>{490, 40, 40, 60}));
}

} // namespace
