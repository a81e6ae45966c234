// A component that calls its OnTimer handler on the user-interface thread, every Interval
// milliseconds, while it is enabled.
#pragma once

#include "platform/rtl/Classes.h"

#include <memory>

class QTimer;

namespace vcl {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    // Milliseconds between ticks; 0 stops the timer. A new value restarts the count.
    unsigned Interval() const noexcept { return interval_; }
    void SetInterval(unsigned value);
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool value);

    // Called on each tick while Enabled and Interval > 0; an error escaping it goes to the
    // error box and the timer goes on.
    TNotifyEvent OnTimer;

    // True while the timer is counting.
    bool Active() const;

protected:
    virtual void Timer();

private:
    void Update();

    std::unique_ptr<QTimer> timer_;
    unsigned interval_ = 1000;
    bool enabled_ = true;
};

} // namespace vcl
