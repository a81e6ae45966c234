// Dormavik: finds files not accessed for a number of days and asks btrfs to keep them
// compressed.
#include "app/Program.h"
#include "app/cli/VersionText.h"
#include "platform/vcl/DisplaySession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// --help and --version answer on the terminal, before any window or display is needed.
// Every other argument is left to Qt and the program. -1 when the window is to open.
int AnswerWithoutWindow(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform, -display).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Finds files not accessed for a number of days and asks btrfs to keep them compressed.\n"
        "Qt's options (-platform NAME, -display DISPLAY, ...) are understood too.\n"
        "Without a window: dormavik-cli."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOptions({help, version});
    // Unknown options are Qt's; only the two above are answered here.
    (void)parser.parse(arguments);
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Before the application object exists the parser knows no program name.
        const qsizetype usage = text.indexOf(QLatin1String("Usage: "));
        if (usage >= 0) {
            const qsizetype end = text.indexOf(QLatin1Char(' '), usage + 7);
            text.replace(usage + 7, end - usage - 7, QStringLiteral("dormavik"));
        }
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        const QString text = ProgramVersionText();
        if (text.isEmpty()) {
            std::fputs("dormavik: the program carries no version information\n", stderr);
            return 1;
        }
        std::printf("dormavik %s\n", text.toLocal8Bit().constData());
        return 0;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutWindow(argc, argv); status >= 0) {
        return status;
    }
    std::vector<char*> args(argv, argv + argc);
    std::string platformFlag = "-platform";
    std::string platform;
    if (vcl::DisplayMayBeMissing()) {
        const std::vector<std::string> arguments(argv, argv + argc);
        const std::string program = arguments.empty() ? "dormavik" : arguments[0];
        // Without a display Qt would abort with a message about plugins; say what is wrong.
        const TDisplayChoice choice =
            ChooseDisplay(CurrentDisplayEnvironment(arguments), vcl::CanOpenXDisplay, program);
        if (!choice.Problem.empty()) {
            std::fprintf(stderr, "%s\n", choice.Problem.c_str());
            return 1;
        }
        platform = choice.Platform;
    }
    // The platform goes to Qt as an argument, not through the environment, so that the
    // programs started from the window (the home-page link) keep the session's own choice.
    if (!platform.empty()) {
        args.push_back(platformFlag.data());
        args.push_back(platform.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication qapp(count, args.data());
    return RunDormavik();
}
