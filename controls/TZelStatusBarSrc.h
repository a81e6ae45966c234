// TZelStatusBar: a status bar of four panels: the application's hint, the Caps Lock and
// Num Lock indicators and the time of day, refreshed by an owned timer every 2000 ms.
#pragma once

#include "platform/os/Clock.h"
#include "platform/os/LockKeys.h"
#include "platform/vcl/StatusBar.h"
#include "platform/vcl/Timer.h"

#include <QString>
#include <memory>

namespace vcl {
class TForm;
}

class TZelStatusBar : public vcl::TStatusBar {
public:
    // Outside design mode the bar takes the application's hint-change event.
    explicit TZelStatusBar(vcl::TComponent* AOwner);
    // Empties the application's hint-change event, whoever holds it.
    ~TZelStatusBar() override;

    vcl::TTimer* Timer() const noexcept { return timer_; }

    // Where the time and the lock-key states come from: the machine's local clock, and
    // the keyboard state of the X display (elsewhere: unknown, so both panels stay empty).
    void SetClock(std::unique_ptr<os::IClock> clock);
    void SetLockKeys(std::unique_ptr<os::ILockKeys> lockKeys);

    // The clock panel's text for a time of day: a blank, then "h:mm ampm" in the locale's
    // separator and designators.
    static QString ClockText(const os::TLocalDateTime& now);

protected:
    // Sets the panel widths from the bar's width: W - 150, 40, 40, 60.
    void Resize() override;
    // The client width of the form the bar sits on; may raise when it cannot be had.
    virtual int FormClientWidth(const vcl::TForm& form) const;

private:
    void HintChanged();
    void Tick();
    bool KeyOn(os::TLockKey key) const;

    vcl::TTimer* timer_ = nullptr; // owned as a component
    std::unique_ptr<os::IClock> clock_;
    std::unique_ptr<os::ILockKeys> lockKeys_;
    bool resizing_ = false;
};
