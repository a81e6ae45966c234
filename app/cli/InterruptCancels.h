// Ctrl+C as a request to stop a survey.
#pragma once

#include "app/survey/SurveyProgress.h"

// While it lives, the first Ctrl+C (SIGINT; on Windows the console's CTRL_C_EVENT) asks `progress`
// to stop (the survey then ends cleanly); a second one ends the process as it would without this.
// One at a time (InterruptCancels.cpp on POSIX, windows/InterruptCancelsWin.cpp).
class TInterruptCancels {
public:
    explicit TInterruptCancels(TSurveyProgress& progress);
    ~TInterruptCancels();
    TInterruptCancels(const TInterruptCancels&) = delete;
    TInterruptCancels& operator=(const TInterruptCancels&) = delete;
};
