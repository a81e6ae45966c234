// Local date and time, behind an interface so that tests can move "now".
#pragma once

#include <ctime>

namespace os {

struct TLocalDateTime {
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;   // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // The local date and time at this moment.
    virtual TLocalDateTime Now() = 0;
};

// The machine's clock in the process's time zone (TZ, else the system's).
// Not for use from two threads at once.
class TLocalClock final : public IClock {
public:
    TLocalDateTime Now() override;

private:
    // A scan asks once per file; the calendar part is worked out once per second.
    std::time_t cachedSecond_ = 0;
    bool cached_ = false;
    TLocalDateTime cachedTime_;
};

} // namespace os
