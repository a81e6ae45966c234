// dormavik-cli: the survey and the compression pass from a terminal, a script or cron.
#include "app/cli/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dormavik-cli"));
    return RunCommandLine(ArgumentsAsBytes(argc, argv));
}
