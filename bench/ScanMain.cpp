// dormavik-scan: the benchmarks' name for the command line, so that they time what users
// run.
//
//   dormavik-scan [--days N] [--threads N] FOLDER...            is
//   dormavik-cli list --format tsv [--days N] [--threads N] FOLDER...
//
// (the list in its order, one row per line, the five column texts separated by tabs, a
// backslash, tab or newline inside a text written as \\, \t, \n, names and folders as
// their bytes). With --walk-only it is `--format count`: the walk and the age test
// without the list, and only the count printed. With --compress it is `dormavik-cli
// compress` over the same rows instead: a refusal and its reason go to standard error,
// the exit status is 1, and the pass's report goes to standard output.
#include "app/cli/CommandLine.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dormavik-scan"));
    QStringList arguments = ArgumentsAsBytes(argc, argv);
    const QString program = arguments.takeFirst();
    const bool compress = arguments.removeAll(QStringLiteral("--compress")) > 0;
    const bool walkOnly = arguments.removeAll(QStringLiteral("--walk-only")) > 0;
    QStringList command{program};
    if (compress) {
        // The command line refuses --format with compress, so the two cannot go together.
        command << QStringLiteral("compress");
    } else {
        command << QStringLiteral("list");
    }
    if (walkOnly || !compress) {
        command << QStringLiteral("--format")
                << (walkOnly ? QStringLiteral("count") : QStringLiteral("tsv"));
    }
    return RunCommandLine(command + arguments);
}
