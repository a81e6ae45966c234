// The two commands of dormavik-cli over the survey library.
#pragma once

#include "app/cli/CliOptions.h"
#include "app/survey/SurveyProgress.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"

#include <cstdio>

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnreadable = 3;
inline constexpr int kExitInterrupted = 130;

// Runs the command of `options`: rows or the dry-run listing and the report to `out`,
// warnings, refusals and progress to `err` (progress only when it is a terminal).
// `progress` is read by the progress line and its Cancel() stops the survey, which then
// ends with what it has and kExitInterrupted. Returns the exit status.
int RunCliCommand(const TCliOptions& options, os::IFileSystem& fileSystem, os::IClock& clock,
                  TSurveyProgress& progress, std::FILE* out, std::FILE* err);
