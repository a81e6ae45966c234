/*
 * Raises the soft descriptor limit to the hard one and estimates how many more descriptors may be
 * opened, as the soft limit less those in use. The last two functions read and clear errno, so a
 * caller must ask about a failed open before another call overwrites it.
 */
#include "platform/os/Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace os {

namespace {

// Descriptors open now: those under /proc/self/fd, or where that is not mounted, the
// lowest free number.
int DescriptorsInUse() {
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        int count = -1; // the one reading the folder
        while (const dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] != '.') {
                ++count;
            }
        }
        ::closedir(fds);
        return std::max(count, 0);
    }
    // The duplicate takes the lowest free number: with 0 to 6 open it is 7, which equals the count
    // when the numbers have no gaps.
    const int lowest = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (lowest < 0) {
        // DescriptorsLeft then yields 0, as its soft limit is capped at INT_MAX.
        return INT_MAX;
    }
    ::close(lowest);
    return lowest;
}

} // namespace

void RaiseDescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int DescriptorsLeft() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return INT_MAX;
    }
    const long soft = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
    return static_cast<int>(std::max(0L, soft - DescriptorsInUse()));
}

bool LastOpenShortOfDescriptors() {
    return errno == EMFILE || errno == ENFILE;
}

void ForgetLastOpenFailure() {
    errno = 0;
}

} // namespace os
