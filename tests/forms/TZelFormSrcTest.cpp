/*
 * Runs real forms through creation, show, idle, system commands and destruction, and checks what
 * they remember and what they do to the application. The fixture builds a temporary configuration
 * directory, then the shared registry, then the application, and takes them down in reverse. Tests
 * plant values with Store before Make, because a form reads its placement while it is created, and
 * look at them with Value after Destroy, because it writes them while it is destroyed. Form and
 * tests meet only through the key they both name.
 */
#include "forms/TZelFormSrc.h"

#include "forms/TZelRegistrySrc.h"
#include "platform/vcl/AppWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Screen.h"

#include <QByteArray>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using namespace vcl;

const QString kKey = QStringLiteral("\\Software\\Tarnwell\\Dormavik");

// A form whose creation event switches the remembered placement on, as the main window's
// does.
class PlacedForm : public TZelForm {
public:
    using TZelForm::TZelForm;
    // Read when OnCreate runs, so a test has to set these before Make; later changes do not reach
    // a form that exists. They are static and outlive a test, hence the reset in SetUp.
    static inline bool saveSize = true;
    static inline bool savePosition = true;

protected:
    // The handler is assigned after the inherited Design, so it is the one in place when the
    // creation event comes.
    void Design() override {
        TZelForm::Design();
        OnCreate = [this](TObject*) {
            SetSavePosition(savePosition);
            SetSaveSize(saveSize);
            SetRegKey(kKey);
        };
    }
};

// Sees what TZelForm passes on to the platform form.
class CommandProbe : public PlacedForm {
public:
    using PlacedForm::PlacedForm;
    // The command values that reached the platform's handling, in order. Empty after a command
    // means TZelForm or the message hook consumed it.
    std::vector<WPARAM> passedOn;

protected:
    // Records first and then still passes the message on, so a form under test goes on to minimise
    // itself as it would without the probe.
    void DefaultHandler(TMessage& m) override {
        if (m.Msg == WM_SYSCOMMAND) {
            passedOn.push_back(m.WParam);
        }
        PlacedForm::DefaultHandler(m);
    }
};

class ZelFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A null array means the variable was not set, which differs from set but empty; TearDown
        // relies on this to choose between unsetting and restoring.
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(dir_.isValid());
        // Redirected before the shared registry is created, so that a store found through
        // XDG_CONFIG_HOME lies in the temporary directory rather than in the user's own
        // configuration.
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        TRegistry::SetDefaultFolder(QStringLiteral("Tarnwell/ZelFormTest"));
        PlacedForm::saveSize = true;
        PlacedForm::savePosition = true;
        CreateSharedRegistry();
        app_ = std::make_unique<TApplication>();
        Application->SetTitle(QStringLiteral("Dormavik"));
        Application->ErrorBoxHook = [this](const QString&, const QString& t) {
            errors_.push_back(t);
        };
    }
    void TearDown() override {
        // The application goes before the shared registry, so a form destroyed along with it can
        // still write its placement.
        app_.reset();
        ReleaseSharedRegistry();
        if (Screen != nullptr) {
            Screen->SetCursor(crDefault);
        }
        TRegistry::SetDefaultFolder(QString());
        if (savedConfig_.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        }
    }

    // CreateForm takes the class from the pointer's type, so Make<CommandProbe>() yields the
    // probe. A test may Destroy the result or leave it to the application.
    template <class F = PlacedForm> F* Make() {
        F* f = nullptr;
        Application->CreateForm(f);
        return f;
    }
    // The form as the program ends: destroyed with the application's forms.
    void Destroy(TForm* f) { delete f; }

    // Each call replaces the registry of the call before, so an older reference dangles
    // afterwards. To go on with a key already opened, use reg_ as
    // FirstStartCreatesTheKeyAndWritesOnExit does.
    TRegistry& Reg() {
        reg_ = std::make_unique<TRegistry>();
        return *reg_;
    }
    // Creates the key if needed and writes only the values named; others already there stay,
    // including those an earlier form saved on its destruction.
    void Store(std::initializer_list<std::pair<const char*, int>> values) {
        TRegistry& r = Reg();
        ASSERT_TRUE(r.OpenKey(kKey, true));
        for (const auto& [name, v] : values) {
            r.WriteInteger(QString::fromLatin1(name), v);
        }
    }
    int Value(const char* name) {
        TRegistry& r = Reg();
        EXPECT_TRUE(r.OpenKey(kKey, false));
        return r.ReadInteger(QString::fromLatin1(name));
    }

    QByteArray savedConfig_;
    QTemporaryDir dir_;
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TRegistry> reg_;
    std::vector<QString> errors_;
};

TEST_F(ZelFormTest, RegKeyIsAlwaysTakenFromTheRoot) {
    auto* f = Make();
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Software\\Tarnwell\\Dormavik", "\\Software\\Tarnwell\\Dormavik"},
                 {"\\Software\\Tarnwell\\Dormavik", "\\Software\\Tarnwell\\Dormavik"},
                 {"", ""},
                 {"X", "\\X"}};
    // One form takes all the cases in turn. A missing backslash is added, a present one is not
    // doubled, and an empty key stays empty instead of becoming the root.
    for (const Case& c : cases) {
        f->SetRegKey(QString::fromLatin1(c.in));
        EXPECT_EQ(f->RegKey(), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(ZelFormTest, FirstStartCreatesTheKeyAndWritesOnExit) {
    auto* f = Make();
    EXPECT_TRUE(Reg().KeyExists(kKey));
    ASSERT_TRUE(Reg().OpenKey(kKey, false));
    // Creation makes the key but puts no values in it; those come with the destruction below.
    EXPECT_FALSE(reg_->ValueExists("WindowMaximised"));
    EXPECT_FALSE(reg_->ValueExists("Top"));
    // With nothing stored the position falls back to 25, 25 and not to the design's 372, 254,
    // while the size keeps the design's 435 x 293.
    EXPECT_EQ(f->Left(), 25);
    EXPECT_EQ(f->Top(), 25);
    EXPECT_EQ(f->Width(), 435);
    EXPECT_EQ(f->Height(), 293);
    // The form has closed its key again, so the shared registry is free for the next user.
    EXPECT_FALSE(SharedRegistry->HasCurrentKey());

    f->SetBounds(100, 120, 500, 400);
    Destroy(f);
    EXPECT_EQ(Value("WindowMaximised"), 0);
    EXPECT_EQ(Value("Top"), 120);
    EXPECT_EQ(Value("Left"), 100);
    EXPECT_EQ(Value("Height"), 400);
    EXPECT_EQ(Value("Width"), 500);

    // The next start comes back there.
    auto* again = Make();
    EXPECT_EQ(again->BoundsRect(), QRect(100, 120, 500, 400));
}

TEST_F(ZelFormTest, AMaximisedStartReadsNothingElse) {
    Store({{"WindowMaximised", 1}, {"Top", 100}, {"Left", 110}, {"Height", 50}, {"Width", 60}});
    auto* f = Make();
    EXPECT_EQ(f->WindowState(), wsMaximized);
    // The stored 110, 100 and 60 x 50 leave no trace in the normal bounds once the maximised value
    // is seen.
    EXPECT_EQ(f->NormalBounds(), QRect(372, 254, 435, 293)) << "the design's rectangle";
    // Shown so that the form really takes up the work area, which is the rectangle the destruction
    // then saves.
    f->Show();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    Destroy(f);
    // Saved as maximised, with the maximised rectangle.
    EXPECT_EQ(Value("WindowMaximised"), 1);
    EXPECT_EQ(Value("Top"), work.top());
    EXPECT_EQ(Value("Width"), work.width());

    Store({{"WindowMaximised", 7}});
    EXPECT_EQ(Make()->WindowState(), wsMaximized) << "any non-zero value";
}

TEST_F(ZelFormTest, WithoutSaveSizeTheSizeIsWrittenButNotRead) {
    PlacedForm::saveSize = false;
    Store({{"WindowMaximised", 0}, {"Top", 100}, {"Left", 110}, {"Height", 150}, {"Width", 160}});
    auto* f = Make();
    // The position comes from the store, Left 110 and Top 100, but the stored 160 x 150 is ignored
    // in favour of the design size.
    EXPECT_EQ(f->BoundsRect(), QRect(110, 100, 435, 293));
    f->SetBounds(110, 100, 300, 200);
    Destroy(f);
    EXPECT_EQ(Value("Height"), 200);
    EXPECT_EQ(Value("Width"), 300);
}

TEST_F(ZelFormTest, FailingReadsFallBackTo25) {
    // "Top" there but "Left" missing.
    Store({{"WindowMaximised", 0}, {"Top", 100}});
    auto* f = Make();
    // Position is all or nothing: the good Top of 100 is dropped because Left cannot be read.
    EXPECT_EQ(f->Top(), 25);
    EXPECT_EQ(f->Left(), 25);
    // This writes all five values, so the following cases start from a complete key and must spoil
    // or delete what they want to fail.
    Destroy(f);

    // "Top" stored as text; the size read before the failure would stay, none here.
    {
        TRegistry& r = Reg();
        ASSERT_TRUE(r.OpenKey(kKey, true));
        r.WriteString("Top", "100");
        r.WriteInteger("Left", 300);
    }
    auto* g = Make();
    // Left holds a valid 300 and still becomes 25, since the unreadable Top fails the whole
    // position.
    EXPECT_EQ(g->Top(), 25);
    EXPECT_EQ(g->Left(), 25);
    EXPECT_EQ(g->Width(), 435);
    Destroy(g);

    // A size missing after a good position: the position goes back to 25, 25 too.
    Store({{"WindowMaximised", 0}, {"Top", 100}, {"Left", 110}, {"Height", 150}});
    {
        TRegistry& r = Reg();
        ASSERT_TRUE(r.OpenKey(kKey, true));
        // Needed because the destruction of g stored a width. Height is read before the failure
        // and stays, which gives 435 x 150 below.
        r.DeleteValue("Width");
    }
    auto* h = Make();
    EXPECT_EQ(h->BoundsRect(), QRect(25, 25, 435, 150));
}

TEST_F(ZelFormTest, ACaptionOnNoScreenStartsAt25) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        int left, top;
        QPoint expected;
    } cases[] = {
        {screen.right() + 500, 100, {25, 25}}, // right of every screen
        {100, -300, {25, 25}},                 // caption above the top
        {100, screen.bottom() + 10, {25, 25}}, // below
        {-400, 100, {-400, 100}},              // partly on: the right part shows
        {screen.right() - 10, screen.bottom() - 10, {screen.right() - 10, screen.bottom() - 10}},
    };
    // The stored width of 430 matters to the case at -400: its right edge falls at 30, so on a
    // screen starting at 0 a strip of the caption is visible and the position is kept.
    for (const Case& c : cases) {
        Store({{"WindowMaximised", 0},
               {"Top", c.top},
               {"Left", c.left},
               {"Height", 200},
               {"Width", 430}});
        auto* f = Make();
        EXPECT_EQ(QPoint(f->Left(), f->Top()), c.expected) << c.left << "," << c.top;
        EXPECT_EQ(f->Width(), 430);
        f->SetSavePosition(false); // leave the stored values for the next case alone
        Destroy(f);
    }
}

TEST_F(ZelFormTest, ASizeTooSmallOrTooLargeIsMended) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const int kMax = std::numeric_limits<int>::max();
    const int kMin = std::numeric_limits<int>::min();
    struct Case {
        int left, top, width, height;
        QRect expected;
    } cases[] = {
        // Below the smallest frame (112 x 27): the design size.
        {100, 120, 0, 0, {100, 120, 435, 293}},
        {100, 120, 111, 400, {100, 120, 435, 400}},
        {100, 120, 500, 26, {100, 120, 500, 293}},
        {100, 120, -5, -5, {100, 120, 435, 293}},
        // The smallest frame and the whole work area are kept as stored.
        {100, 120, 112, 27, {100, 120, 112, 27}},
        {work.left(), work.top(), work.width(), work.height(), work},
        // Larger than the work area: held to it.
        {100, 120, kMax, 300, {100, 120, work.width(), 300}},
        {100, 120, 500, work.height() + 1, {100, 120, 500, work.height()}},
        // At the integer limits: no edge overflows, and the caption is on no screen.
        {kMax, kMax, kMax, kMax, {25, 25, work.width(), work.height()}},
        {kMin, kMin, kMin, kMin, {25, 25, 435, 293}},
    };
    // Width and height are mended separately: 111 x 400 becomes 435 x 400, and 500 x 26 becomes
    // 500 x 293. The position stays at 100, 120 even if a width held to the work area then reaches
    // past its edge.
    for (const Case& c : cases) {
        Store({{"WindowMaximised", 0},
               {"Top", c.top},
               {"Left", c.left},
               {"Height", c.height},
               {"Width", c.width}});
        auto* f = Make();
        EXPECT_EQ(f->BoundsRect(), c.expected)
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
        f->SetSavePosition(false);
        Destroy(f);
    }
}

TEST_F(ZelFormTest, NoPlacementWithoutSavePositionOrKey) {
    // Saving the size is still switched on here, yet without the position switch nothing is read
    // or written: the design rectangle stands and Top remains 100 rather than 2.
    PlacedForm::savePosition = false;
    Store({{"WindowMaximised", 0}, {"Top", 100}, {"Left", 110}});
    auto* f = Make();
    EXPECT_EQ(f->BoundsRect(), QRect(372, 254, 435, 293));
    f->SetBounds(1, 2, 300, 200);
    Destroy(f);
    EXPECT_EQ(Value("Top"), 100);

    // A plain TZelForm never creates a key.
    const QString other = QStringLiteral("\\Software\\Tarnwell\\Other");
    // Lacks the OnCreate handler of PlacedForm, so its saving stays off and naming a key has no
    // effect on the store.
    auto* plain = CreateForm<TZelForm>(Application);
    plain->SetRegKey(other);
    Destroy(plain);
    EXPECT_FALSE(Reg().KeyExists(other));
}

TEST_F(ZelFormTest, HintGradientAndTitle) {
    auto* f = Make();
    EXPECT_EQ(f->Hint(), "Ready.");
    EXPECT_TRUE(f->GradientOnInactive());
    EXPECT_EQ(f->GradientColors(), 64);
    EXPECT_EQ(f->Caption(), "GradientForm");
}

TEST_F(ZelFormTest, ReadyIsTheHintOverTheFormAndItsControls) {
    auto* f = Make();
    f->Show();
    auto* panel = new TWinControl(f, new QWidget);
    panel->SetParent(f);
    panel->SetBounds(10, 10, 100, 50);
    // 20, 20 inside the client area lies on the panel, which has no hint of its own, so the form's
    // hint must show through.
    QCursor::setPos(f->Left() + f->ClientRectInWindow().Left + 20,
                    f->Top() + f->ClientRectInWindow().Top + 20);
    Application->Idle();
    EXPECT_EQ(Application->Hint(), "Ready.");
    QCursor::setPos(f->Left() + 100, f->Top() + 10); // the caption bar
    // Overwrites the hint left by the previous step; otherwise the next check would pass even if
    // idling did nothing.
    Application->SetHint("x");
    Application->Idle();
    EXPECT_EQ(Application->Hint(), "Ready.");
    QCursor::setPos(f->Left() + f->Width() + 50, f->Top() + f->Height() + 50);
    Application->Idle();
    EXPECT_EQ(Application->Hint(), "");
}

TEST_F(ZelFormTest, SCMinimizeSentToTheFormMinimisesTheApplication) {
    auto* f = Make<CommandProbe>();
    f->SetCaption("Dormavik by Tarnwell");
    f->Show();
    // The application window takes over the form's rectangle and shows the application's title,
    // not the caption, which is why the caption was set to something different. The form is only
    // hidden and keeps its normal state.
    f->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    TApplicationWindow& aw = Application->AppWindow();
    EXPECT_TRUE(aw.Minimized());
    EXPECT_EQ(aw.Text(), "Dormavik");
    EXPECT_EQ(aw.Rect(), f->BoundsRect());
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_TRUE(f->HiddenByApplication());
    EXPECT_TRUE(f->passedOn.empty());

    // With any low bit set it is the platform's: the form minimises itself.
    aw.ShowWindow(SW_RESTORE);
    f->Perform(WM_SYSCOMMAND, SC_MINIMIZE | 1, 0);
    EXPECT_EQ(f->passedOn, std::vector<WPARAM>{SC_MINIMIZE | 1});
    EXPECT_EQ(f->WindowState(), wsMinimized);
    EXPECT_FALSE(aw.Minimized());
}

TEST_F(ZelFormTest, QueuedRestoreAndMinimiseGoThroughTheHook) {
    auto* f = Make<CommandProbe>();
    f->Show();
    TApplicationWindow& aw = Application->AppWindow();
    // Taken from the queue whatever window it is for; never dispatched.
    Application->PostMessage(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Waiting runs the event loop, which is what takes the posted message from the queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return aw.Minimized(); }));
    Application->PostMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !aw.Minimized(); }));
    EXPECT_TRUE(f->passedOn.empty());
    EXPECT_FALSE(f->HiddenByApplication());
    // Once restored, the application window is an empty rectangle at the middle of the screen
    // again, no longer the form's bounds.
    EXPECT_EQ(aw.Rect(), QRect(Screen->Width() / 2, Screen->Height() / 2, 0, 0));
    EXPECT_EQ(aw.Text(), "Dormavik");

    // Other values pass: SC_RESTORE | 2 reaches the form's handling.
    Application->PostMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE | 2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->passedOn.size() == 1u; }));
    EXPECT_EQ(f->passedOn[0], SC_RESTORE | 2);
}

TEST_F(ZelFormTest, TopMostsAreNormalisedWhileMinimised) {
    auto* f = Make();
    auto* tool = CreateForm<TForm>(Application);
    tool->SetFormStyle(fsStayOnTop);
    f->Show();
    tool->Show();
    // Asks the native window for its flag, as that is where the change made by minimising shows.
    auto onTop = [&] {
        return (tool->Widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint) != 0;
    };
    f->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(onTop());
    bool handled = false;
    TMsg restore{f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0};
    // Calls the hook directly, without the queue. handled starts false, so true can only come from
    // the hook having consumed the restore.
    f->AppMessage(restore, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(onTop());
}

TEST_F(ZelFormTest, IdleResetsEveryCursorButAppStart) {
    // The form is needed only for the idle hook it installs.
    Make();
    struct Case {
        TCursor before, after;
    } cases[] = {{crHourGlass, crDefault},
                 {crAppStart, crAppStart},
                 {crDefault, crDefault},
                 {crHandPoint, crDefault}};
    for (const Case& c : cases) {
        Screen->SetCursor(c.before);
        Application->Idle();
        EXPECT_EQ(Screen->Cursor(), c.after) << c.before;
    }
    // And through the real loop running out of messages.
    Screen->SetCursor(crHourGlass);
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(ZelFormTest, TheLastFormOwnsTheHooksAndGivesThemUp) {
    auto* first = Make();
    auto* second = CreateForm<PlacedForm>(Application);
    ASSERT_TRUE(Application->OnMessage);
    Destroy(first); // not the owner: the hooks stay
    ASSERT_TRUE(Application->OnIdle);
    // Checks that the remaining hook still works after the first form has gone, not merely that it
    // is set.
    Screen->SetCursor(crHourGlass);
    Application->Idle();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    Destroy(second);
    EXPECT_FALSE(Application->OnMessage);
    EXPECT_FALSE(Application->OnIdle);
    // Someone else's hook is left alone.
    auto* third = Make();
    // Only the idle hook is replaced, so the form must give up the message hook and keep its hands
    // off the other: ownership is judged for each hook.
    Application->OnIdle = [](TObject*, bool&) {};
    Destroy(third);
    EXPECT_TRUE(Application->OnIdle);
    EXPECT_FALSE(Application->OnMessage);
}

TEST_F(ZelFormTest, AFailedSaveDoesNotStopTheDestruction) {
    auto* f = Make();
    // A store that cannot be parsed is never overwritten: every write raises.
    const std::string file = SharedRegistry->FileName();
    {
        // Spoilt only after the form was created, so that the failure falls in the save during
        // destruction.
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("this is not a registry file\n[");
    }
    EXPECT_NO_THROW(Destroy(f));
    // The form is gone from the application's list, the key is closed and no error box was raised,
    // although nothing could be saved.
    EXPECT_TRUE(Application->Forms().empty());
    EXPECT_FALSE(SharedRegistry->HasCurrentKey());
    EXPECT_TRUE(errors_.empty());
}

} // namespace
