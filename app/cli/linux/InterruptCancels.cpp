#include "app/cli/InterruptCancels.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so the handler may read it.
std::atomic<TSurveyProgress*> target{nullptr};
static_assert(std::atomic<TSurveyProgress*>::is_always_lock_free);
// The handler before ours; one object at a time.
struct sigaction previous {};

extern "C" void CancelOnInterrupt(int) {
    if (TSurveyProgress* progress = target.load()) {
        progress->Cancel();
    }
}

} // namespace

TInterruptCancels::TInterruptCancels(TSurveyProgress& progress) {
    target.store(&progress);
    struct sigaction action {};
    action.sa_handler = CancelOnInterrupt;
    sigemptyset(&action.sa_mask);
    // The first press asks; the handler then goes, so a second press ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &previous);
}

TInterruptCancels::~TInterruptCancels() {
    sigaction(SIGINT, &previous, nullptr);
    target.store(nullptr);
}
