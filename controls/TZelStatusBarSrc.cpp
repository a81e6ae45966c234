/*
 * Feeds a four-panel status bar from two sides: the application's hint event writes panel 0 when
 * it fires, and a timer tick polls the lock keys and the clock for the other three. Resize
 * stretches the bar to its form's client width and lays the panels out again. In design mode
 * neither the timer nor the hint event is connected, so the panels keep their initial text. Tick
 * and Resize do not touch the panels while fewer than four exist.
 */
#include "controls/TZelStatusBarSrc.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SystemLockKeys.h"

#include <exception>

namespace {

constexpr unsigned kTickMilliseconds = 2000;
constexpr int kFallbackWidth = 640;

} // namespace

TZelStatusBar::TZelStatusBar(vcl::TComponent* AOwner)
    : vcl::TStatusBar(AOwner), clock_(std::make_unique<os::TLocalClock>()),
      lockKeys_(vcl::SystemLockKeys()) {
    // Resize can already run from here, before the panels exist; its count check then stops it
    // short of indexing them.
    SetWidth(50);
    SetSimpleText(QStringLiteral("Ready."));
    for (int i = 0; i < 4; ++i) {
        Panels().Add();
    }
    SetSimplePanel(false);
    Panels()[0]->SetText(QStringLiteral("Ready."));
    timer_ = new vcl::TTimer(this);
    timer_->SetEnabled(false);
    if (!Designing()) {
        timer_->OnTimer = [this](vcl::TObject*) { Tick(); };
        timer_->SetInterval(kTickMilliseconds);
        timer_->SetEnabled(true);
        if (vcl::Application != nullptr) {
            vcl::Application->OnHint = [this](vcl::TObject*) { HintChanged(); };
        }
    }
}

TZelStatusBar::~TZelStatusBar() {
    if (vcl::Application != nullptr) {
        vcl::Application->OnHint = nullptr;
    }
    // Deleted here and not left to the base class: clock_ and lockKeys_ are destroyed right after
    // this body, and a later tick would still read them.
    delete timer_;
    timer_ = nullptr;
}

// The new clock must not be null, because Tick calls through the pointer without testing it.
void TZelStatusBar::SetClock(std::unique_ptr<os::IClock> clock) {
    clock_ = std::move(clock);
}

void TZelStatusBar::SetLockKeys(std::unique_ptr<os::ILockKeys> lockKeys) {
    lockKeys_ = std::move(lockKeys);
}

QString TZelStatusBar::ClockText(const os::TLocalDateTime& now) {
    return QLatin1Char(' ') +
           vcl::FormatDateTime(QStringLiteral("h:mm ampm"), vcl::DateTimeFromLocal(now));
}

void TZelStatusBar::Resize() {
    vcl::TStatusBar::Resize();
    // Setting the width below resizes the bar again; that nested notification has nothing
    // to add, and while the alignment fights a fallback width it would never end.
    if (Designing() || resizing_) {
        return;
    }
    resizing_ = true;
    int width = Width();
    // Under a parent that is not a form, the bar keeps its own width and only the panels are laid
    // out.
    if (const auto* form = dynamic_cast<const vcl::TForm*>(Parent())) {
        try {
            width = FormClientWidth(*form);
        } catch (const std::exception&) {
            width = kFallbackWidth;
        }
        SetWidth(width);
    }
    resizing_ = false;
    if (Panels().Count() < 4) {
        return;
    }
    // The other three panels take 140 and a further 10 stays free: a width of 640 gives 490, 40,
    // 40 and 60.
    Panels()[0]->SetWidth(width - 150);
    Panels()[1]->SetWidth(40);
    Panels()[2]->SetWidth(40);
    Panels()[3]->SetWidth(60);
}

int TZelStatusBar::FormClientWidth(const vcl::TForm& form) const {
    return form.ClientWidth();
}

void TZelStatusBar::HintChanged() {
    if (Panels().Count() > 0 && vcl::Application != nullptr) {
        Panels()[0]->SetText(vcl::Application->Hint());
    }
}

bool TZelStatusBar::KeyOn(os::TLockKey key) const {
    const std::optional<os::TLockKeyState> state = lockKeys_->State(key);
    // Lit while the toggle is on or the key is merely held down; an unknown state counts as off.
    return state && (state->Locked || state->Down);
}

void TZelStatusBar::Tick() {
    if (Panels().Count() < 4) {
        return;
    }
    Panels()[1]->SetText(KeyOn(os::TLockKey::CapsLock) ? QStringLiteral("CAPS") : QString());
    Panels()[2]->SetText(KeyOn(os::TLockKey::NumLock) ? QStringLiteral("NUM") : QString());
    Panels()[3]->SetText(ClockText(clock_->Now()));
}
