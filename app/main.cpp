// Dormavik: finds files not accessed for a number of days and asks btrfs to keep them
// compressed.
#include "app/Program.h"

#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const std::string program = arguments.empty() ? "dormavik" : arguments[0];
    // Without a display Qt would abort with a message about plugins; say what is wrong.
    const std::string problem =
        NoDisplayMessage(CurrentDisplayEnvironment(arguments), CanOpenXDisplay, program);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    QApplication qapp(argc, argv);
    return RunDormavik();
}
