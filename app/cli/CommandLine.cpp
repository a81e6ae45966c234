/*
 * Takes the process from raw arguments to an exit status. Arguments are widened byte by byte and
 * parsed; usage errors, help and version are answered at once, without the start-up step. Only a
 * real run starts the modules, creates the file system, clock and progress objects, and hands them
 * to RunCliCommand together with the standard streams.
 */
#include "app/cli/CommandLine.h"

#include "app/cli/CliCommands.h"
#include "app/cli/CliOptions.h"
#include "app/cli/InterruptCancels.h"
#include "app/cli/VersionText.h"
#include "app/core/ModuleStartup.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"

#include <cstdio>

QStringList ArgumentsAsBytes(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLatin1(argv[i]);
    }
    return arguments;
}

int RunCommandLine(const QStringList& arguments) {
    const TCliRequest request = ParseCliArguments(arguments);
    switch (request.Kind) {
    case TCliRequest::kUsageError:
        std::fprintf(stderr, "dormavik-cli: %s\n", request.Text.constData());
        return kExitUsage;
    case TCliRequest::kHelp:
        std::fputs(request.Text.constData(), stdout);
        return kExitDone;
    case TCliRequest::kVersion: {
        const QString version = ProgramVersionText();
        if (version.isEmpty()) {
            std::fputs("dormavik-cli: the program carries no version information\n", stderr);
            return kExitRefused;
        }
        std::printf("dormavik-cli %s\n", version.toLocal8Bit().constData());
        return kExitDone;
    }
    case TCliRequest::kRun:
        break;
    }

    // The program's start-up: the user's locale, and numeric short dates.
    StartModules();

    os::TLocalFileSystem fileSystem;
    os::TLocalClock clock;
    TSurveyProgress progress;
    // Declared after `progress` so that it is destroyed first: the signal handler is gone before
    // the object it would cancel ceases to exist.
    const TInterruptCancels interrupt(progress);
    return RunCliCommand(request.Options, fileSystem, clock, progress, stdout, stderr);
}
