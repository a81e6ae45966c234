#include "app/cli/InterruptCancels.h"

#include <atomic>

namespace {

// Lock-free, so the handler may read it.
std::atomic<TSurveyProgress*> target{nullptr};
static_assert(std::atomic<TSurveyProgress*>::is_always_lock_free);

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
    sigaction(SIGINT, &action, &previous_);
}

TInterruptCancels::~TInterruptCancels() {
    sigaction(SIGINT, &previous_, nullptr);
    target.store(nullptr);
}
