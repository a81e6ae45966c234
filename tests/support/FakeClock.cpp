/*
 * Counts readings to time the move: after MoveAfter(2, later), two readings keep the old time, the
 * third moves.
 */
#include "tests/support/FakeClock.h"

namespace test {

os::TLocalDateTime TFakeClock::Now() {
    if (moveAt_ >= 0 && readings_ >= moveAt_) {
        now_ = later_;
        moveAt_ = -1;
    }
    ++readings_;
    return now_;
}

void TFakeClock::MoveAfter(int readings, const os::TLocalDateTime& later) {
    later_ = later;
    moveAt_ = readings_ + readings;
}

} // namespace test
