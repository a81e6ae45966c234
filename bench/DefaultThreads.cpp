// dormavik-default-threads: what the thread rule gives a survey of FOLDER...
//
//   dormavik-default-threads FOLDER...
//
// Prints "default threads: <n> on <disk kind>", the line the scan benchmark reports.
#include "app/survey/SurveyContext.h"
#include "platform/os/LocalFileSystem.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: dormavik-default-threads FOLDER...\n", stderr);
        return 2;
    }
    os::TLocalFileSystem fileSystem;
    const std::vector<std::string> folders(argv + 1, argv + argc);
    const TSurveyContext context(fileSystem, folders);
    std::printf("default threads: %u on %s\n", context.Threads(),
                os::DiskKindName(context.DiskKind()));
    return 0;
}
