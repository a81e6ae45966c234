/*
 * Gives the local date and time, redoing the calendar conversion only when the second changes and
 * filling in the milliseconds on every call.
 */
#include "platform/os/Clock.h"

#include <time.h>

namespace os {

TLocalDateTime TLocalClock::Now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (!cached_ || now.tv_sec != cachedSecond_) {
        // Picks up a change of TZ; cheap when nothing changed.
        ::tzset();
        struct tm local {};
        if (::localtime_r(&now.tv_sec, &local) == nullptr) {
            // A failed conversion gives year 1900, month 1, day 0, cached until the second
            // changes.
            local = {};
        }
        cachedTime_ = {local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       0};
        cachedSecond_ = now.tv_sec;
        cached_ = true;
    }
    TLocalDateTime result = cachedTime_;
    // Truncates: 987,654,321 ns gives 987.
    result.Millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return result;
}

} // namespace os
