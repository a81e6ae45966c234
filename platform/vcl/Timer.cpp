#include "platform/vcl/Timer.h"

#include "platform/vcl/HandlerGuard.h"

#include <QTimer>
#include <limits>

namespace vcl {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Timer(); });
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(unsigned value) {
    if (value == interval_) {
        return;
    }
    interval_ = value;
    Update();
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) {
        return;
    }
    enabled_ = value;
    Update();
}

bool TTimer::Active() const {
    return timer_->isActive();
}

void TTimer::Update() {
    timer_->stop();
    if (enabled_ && interval_ > 0) {
        constexpr unsigned longest = std::numeric_limits<int>::max();
        timer_->start(static_cast<int>(interval_ < longest ? interval_ : longest));
    }
}

void TTimer::Timer() {
    if (!OnTimer) {
        return;
    }
    // A copy, so the handler may replace itself while it runs.
    const TNotifyEvent handler = OnTimer;
    if (HandlersGuarded()) {
        RunGuarded(this, [&] { handler(this); });
        return;
    }
    // Without an application there is no error box; an error must still not cross Qt's loop.
    try {
        handler(this);
    } catch (const std::exception&) {
    }
}

} // namespace vcl
