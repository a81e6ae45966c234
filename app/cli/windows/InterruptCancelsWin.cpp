#include "app/cli/InterruptCancels.h"

#include <atomic>
#include <windows.h>

namespace {

std::atomic<TSurveyProgress*> target{nullptr};

// Runs on a thread the console starts. The first Ctrl+C asks; later ones fall through to
// the system's handler, which ends the process.
BOOL WINAPI CancelOnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    if (TSurveyProgress* progress = target.exchange(nullptr)) {
        progress->Cancel();
        return TRUE;
    }
    return FALSE;
}

} // namespace

TInterruptCancels::TInterruptCancels(TSurveyProgress& progress) {
    target.store(&progress);
    SetConsoleCtrlHandler(CancelOnInterrupt, TRUE);
}

TInterruptCancels::~TInterruptCancels() {
    SetConsoleCtrlHandler(CancelOnInterrupt, FALSE);
    target.store(nullptr);
}
