// A clock that tests set, and that can move to a later time after a number of readings.
#pragma once

#include "platform/os/Clock.h"

namespace test {

class TFakeClock final : public os::IClock {
public:
    explicit TFakeClock(const os::TLocalDateTime& now) : now_(now) {}

    os::TLocalDateTime Now() override;

    void Set(const os::TLocalDateTime& now) { now_ = now; }
    // After `readings` more readings, every reading gives `later`.
    void MoveAfter(int readings, const os::TLocalDateTime& later);
    int Readings() const { return readings_; }

private:
    os::TLocalDateTime now_;
    os::TLocalDateTime later_;
    int readings_ = 0;
    int moveAt_ = -1;
};

} // namespace test
