#include "app/FunctionLib.h"

#include "platform/vcl/Screen.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vcl;

namespace {

TFormatSettings pointSettings() {
    return TFormatSettings::FromLocale(QLocale("en_US"));
}
TFormatSettings commaSettings() {
    return TFormatSettings::FromLocale(QLocale("de_DE"));
}

// A screen object (when no application made one), the hourglass up, and the message box
// and beep seams recording what happens.
class MessageBoxTest : public ::testing::Test {
protected:
    struct Event {
        QString what;
        TCursor cursor;
        bool overrideCursor;
    };

    void SetUp() override {
        if (Screen == nullptr) {
            screen_ = std::make_unique<TScreen>();
        }
        Screen->SetCursor(crHourGlass);
        MessageBeepHook = [this](unsigned type) {
            events_.push_back({QString("beep %1").arg(type, 0, 16), Screen->Cursor(),
                               QGuiApplication::overrideCursor() != nullptr});
        };
        MessageDlgHook = [this](const TMessageDlgRequest& r) {
            requests_.push_back(r);
            events_.push_back(
                {"box", Screen->Cursor(), QGuiApplication::overrideCursor() != nullptr});
            if (duringBox_) {
                duringBox_();
            }
            return TModalResult{mrOk};
        };
    }
    void TearDown() override {
        MessageBeepHook = nullptr;
        MessageDlgHook = nullptr;
        Screen->SetCursor(crDefault);
    }

    std::unique_ptr<TScreen> screen_;
    std::vector<Event> events_;
    std::vector<TMessageDlgRequest> requests_;
    std::function<void()> duringBox_;
};

} // namespace

TEST(NumberFromText, TableForBothDecimalSeparators) {
    const TFormatSettings point = pointSettings();
    const TFormatSettings comma = commaSettings();
    struct Case {
        const char* text;
        long double withPoint;
        long double withComma;
    };
    const Case cases[] = {
        {"120", 120, 120},
        {"120 days", 120, 120},
        {"   120 days", 120, 120},
        {"1.5", 1.5L, 0},
        {"1,5", 15, 15},
        {"-5", -5, -5},
        {"+7", 7, 7},
        {"12a0", 120, 120},
        {"1e3", 13, 13},
        {"5-", 0, 0},
        {"1.2.3", 0, 0},
        {"--1", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"-.", 0, 0},
        {"abc", 0, 0},
        {"days", 0, 0},
        {"", 0, 0},
        {"1\u00A0000", 1000, 1000},
        {"\u0661\u0662", 0, 0},
        {"  -0.25 d", -0.25L, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberFromText(QString::fromUtf8(c.text), point), c.withPoint);
        EXPECT_EQ(NumberFromText(QString::fromUtf8(c.text), comma), c.withComma);
    }
}

TEST(NumberFromText, ReadsTheProgramsDecimalSeparator) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings = commaSettings();
    EXPECT_EQ(NumberFromText("1.5"), 0);
    FormatSettings = pointSettings();
    EXPECT_EQ(NumberFromText("1.5"), 1.5L);
    FormatSettings = saved;
}

TEST(ChooseText, PicksByFlag) {
    EXPECT_EQ(ChooseText(true, "Yes", "No"), "Yes");
    EXPECT_EQ(ChooseText(false, "Yes", "No"), "No");
}

TEST(ShortDateRule, NamedMonthsBecomeNumeric) {
    struct Case {
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"dd-mmm-yy", "dd/mm/yyyy"},  {"dddd, d mmmm yyyy", "dd/mm/yyyy"},
        {"d-MmM-yyyy", "dd/mm/yyyy"}, {"d/MM/yyyy", "d/MM/yyyy"},
        {"M/d/yy", "M/d/yy"},         {"dd.mm.yy", "dd.mm.yy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TFormatSettings fs = pointSettings();
        fs.ShortDateFormat = c.format;
        ForceNumericShortDate(fs);
        EXPECT_EQ(fs.ShortDateFormat, c.result);
    }
}

TEST(ShortDateRule, StartupOnTheProgramsSettings) {
    const TFormatSettings saved = FormatSettings;
    // Qt's C locale is the one whose short format names the month ("d MMM yyyy").
    FormatSettings = TFormatSettings::FromLocale(QLocale::c());
    FormatSettings.DateSeparator = '-';
    FunctionLibStartup();
    EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2001, 3, 5)), "05-03-2001");

    FormatSettings = TFormatSettings::FromLocale(QLocale("de_DE"));
    FunctionLibStartup();
    EXPECT_EQ(DateToStr(DayNumberFromCivil(2001, 3, 5)), "05.03.01");
    FormatSettings = saved;
}

TEST_F(MessageBoxTest, WarningBoxBeepsThenShowsUnderTheArrow) {
    ShowWarningBox("/data/a.txt Could Not Be Compressed.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 30");
    EXPECT_EQ(events_[1].what, "box");
    EXPECT_EQ(events_[1].cursor, crDefault);
    EXPECT_FALSE(events_[1].overrideCursor) << "the arrow shows over the box";
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Warning");
    EXPECT_EQ(requests_[0].Text, "/data/a.txt Could Not Be Compressed.");
    EXPECT_EQ(requests_[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(requests_[0].Buttons, mbOK);
    // The hourglass is back until the application next goes idle.
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(MessageBoxTest, WarningBoxCarriesItsDetail) {
    ShowWarningBox("/data/a.txt Could Not Be Compressed.", "You may not change it.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 30");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Warning");
    EXPECT_EQ(requests_[0].Text, "/data/a.txt Could Not Be Compressed.");
    EXPECT_EQ(requests_[0].Detail, "You may not change it.");
}

TEST_F(MessageBoxTest, InfoBoxBeepsThenShowsInformation) {
    ShowInfoBox("Done.");
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].what, "beep 40");
    EXPECT_EQ(events_[0].cursor, crHourGlass) << "the beep comes before the cursor change";
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].Caption, "Information");
    EXPECT_EQ(requests_[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

TEST_F(MessageBoxTest, RememberedCursorWinsOverChangesWhileOpen) {
    Screen->SetCursor(crAppStart);
    duringBox_ = [] { Screen->SetCursor(crHourGlass); };
    ShowMessageBox("x", TMsgDlgType::mtInformation);
    EXPECT_EQ(Screen->Cursor(), crAppStart);
    EXPECT_TRUE(events_.size() == 1 && events_[0].cursor == crDefault);
}

TEST_F(MessageBoxTest, CursorComesBackWhenTheBoxFails) {
    duringBox_ = [] { throw Exception("no display"); };
    EXPECT_THROW(ShowWarningBox("x"), Exception);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

TEST_F(MessageBoxTest, RealWarningBoxWithOneOkButton) {
    MessageDlgHook = nullptr;
    bool seen = false;
    TCursor cursorWhileOpen = crHourGlass;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen) {
            return;
        }
        seen = true;
        cursorWhileOpen = Screen->Cursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(box->windowTitle(), "Warning");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->text(), "Could Not Be Compressed.");
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), "OK");
        box->buttons()[0]->click();
    });
    poll.start(10);
    QTimer::singleShot(5000, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    ShowWarningBox("Could Not Be Compressed.");
    EXPECT_TRUE(seen);
    EXPECT_EQ(cursorWhileOpen, crDefault);
    EXPECT_EQ(events_.size(), 1u) << "one beep";
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}
