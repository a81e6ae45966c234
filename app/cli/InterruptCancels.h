// Ctrl+C as a request to stop a survey.
#pragma once

#include "app/survey/SurveyProgress.h"

#include <csignal>

// While it lives, the first SIGINT asks `progress` to stop (the survey then ends cleanly);
// a second SIGINT ends the process as it would without this. One at a time.
class TInterruptCancels {
public:
    explicit TInterruptCancels(TSurveyProgress& progress);
    ~TInterruptCancels();
    TInterruptCancels(const TInterruptCancels&) = delete;
    TInterruptCancels& operator=(const TInterruptCancels&) = delete;

private:
    struct sigaction previous_ {};
};
