// The lock indicators against a real X server's keyboard: locks switched through XKB and
// keys pressed through the XTEST extension (xdotool).
#include "controls/TZelStatusBarSrc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/linux/X11LockKeys.h"
#include "tests/support/RealWindowTest.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Defined at the end, where the X headers and their macros cannot reach the rest.
void LockModifier(_XDisplay* display, os::TLockKey key, bool on);

_XDisplay* QtDisplay() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

using test::kEventBoundMs;
using test::Xdotool;

class ControlsLockKeysTest : public test::TRealWindowTest {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        display_ = QtDisplay();
        ASSERT_NE(display_, nullptr);
        LockModifier(display_, os::TLockKey::CapsLock, false);
        LockModifier(display_, os::TLockKey::NumLock, false);
    }
    void TearDown() override {
        // The X server's keyboard is shared by every test that runs after this one.
        if (display_ != nullptr) {
            EXPECT_TRUE(Xdotool({"keyup", "Caps_Lock"}));
            LockModifier(display_, os::TLockKey::CapsLock, false);
            LockModifier(display_, os::TLockKey::NumLock, false);
        }
        TRealWindowTest::TearDown();
    }

    _XDisplay* display_ = nullptr;
};

TEST_F(ControlsLockKeysTest, XkbStateGivesLocksAndHeldKeys) {
    vcl::TX11LockKeys keys(display_);
    auto caps = keys.State(os::TLockKey::CapsLock);
    auto num = keys.State(os::TLockKey::NumLock);
    ASSERT_TRUE(caps && num);
    EXPECT_FALSE(caps->Locked);
    EXPECT_FALSE(caps->Down);
    EXPECT_FALSE(num->Locked);

    LockModifier(display_, os::TLockKey::NumLock, true);
    EXPECT_TRUE(keys.State(os::TLockKey::NumLock)->Locked);
    EXPECT_FALSE(keys.State(os::TLockKey::CapsLock)->Locked);
    LockModifier(display_, os::TLockKey::CapsLock, true);
    EXPECT_TRUE(keys.State(os::TLockKey::CapsLock)->Locked);

    // Held down through the keyboard itself.
    ASSERT_TRUE(Xdotool({"keydown", "Caps_Lock"}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return keys.State(os::TLockKey::CapsLock)->Down; }, kEventBoundMs));
    ASSERT_TRUE(Xdotool({"keyup", "Caps_Lock"}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !keys.State(os::TLockKey::CapsLock)->Down; }, kEventBoundMs));

    EXPECT_FALSE(vcl::TX11LockKeys(nullptr).State(os::TLockKey::CapsLock));
}

TEST_F(ControlsLockKeysTest, CapsLockSwitchedOnShowsCapsFromTheNextTickOn) {
    std::unique_ptr<vcl::TForm> form(vcl::CreateForm<vcl::TForm>(nullptr));
    form->SetBounds(40, 40, 424, 200);
    auto* bar = new TZelStatusBar(form.get());
    bar->SetParent(form.get());
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), kEventBoundMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !bar->Panels()[3]->Text().isEmpty(); }, kEventBoundMs));
    EXPECT_EQ(bar->Panels()[1]->Text(), "");
    EXPECT_EQ(bar->Panels()[2]->Text(), "");

    LockModifier(display_, os::TLockKey::CapsLock, true);
    // Not before the next tick.
    EXPECT_EQ(bar->Panels()[1]->Text(), "");
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->Panels()[1]->Text() == "CAPS"; }, kEventBoundMs));
    // A tick is a second: ten are never missed by chance, and an indicator that waits for
    // something else than the tick (a repaint, a key) would.
    EXPECT_LE(waited.elapsed(), static_cast<qint64>(10 * bar->Timer()->Interval()));
    EXPECT_EQ(bar->Panels()[2]->Text(), "");

    // The key pressed and released switches the lock off again.
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->Panels()[1]->Text().isEmpty(); }, kEventBoundMs));

    LockModifier(display_, os::TLockKey::NumLock, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->Panels()[2]->Text() == "NUM"; }, kEventBoundMs));
}

} // namespace

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

void LockModifier(_XDisplay* display, os::TLockKey key, bool on) {
    const unsigned mask = key == os::TLockKey::CapsLock
                              ? static_cast<unsigned>(LockMask)
                              : XkbKeysymToModifiers(display, XK_Num_Lock);
    ASSERT_NE(mask, 0u);
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(display, False);
}

} // namespace
