// dormavik-scan: the benchmarks' name for the command line, so that they time what users
// run.
//
//   dormavik-scan [--days N] [--threads N] FOLDER...            is
//   dormavik-cli list --format tsv [--days N] [--threads N] FOLDER...
//
// (the list in its order, one row per line, the five column texts separated by tabs, a
// backslash, tab or newline inside a text written as \\, \t, \n, names and folders as
// their bytes). With --compress it is `dormavik-cli compress` over the same rows instead:
// a refusal goes to standard error and the exit status is 1.
#include "app/cli/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dormavik-scan"));
    QStringList arguments = ArgumentsAsBytes(argc, argv);
    const QString program = arguments.takeFirst();
    const bool compress = arguments.removeAll(QStringLiteral("--compress")) > 0;
    QStringList command{program};
    if (compress) {
        command << QStringLiteral("compress");
    } else {
        command << QStringLiteral("list") << QStringLiteral("--format") << QStringLiteral("tsv");
    }
    return RunCommandLine(command + arguments);
}
