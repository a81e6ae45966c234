// dormavik-list-bench: how much filling the report list adds to the walk.
//
//   dormavik-list-bench [--walk-only] [--days TEXT] [--threads N] FOLDER
//
// Starts the main window offscreen as the program does, with FOLDER and the day text in its
// fields, then presses Search with the mouse (a press and a release on the button, delivered
// as the window system's would be): the scan fills the window's list, sorted, and the handler
// returns when the rows are in the list; then the list is painted. With --walk-only the same
// walk and age test run but the rows are dropped, which is the yardstick. --threads sets the
// window's thread count (else the thread rule's). Prints one line:
//
//   mode=fill rows=N walk_ms=W sort_ms=S paint_ms=P total_ms=T base_kb=B end_kb=E peak_kb=K
//
// walk_ms is the press until the rows are in the list (the walk alone with --walk-only);
// base_kb is the resident size before the walk, end_kb after the paint, peak_kb the peak
// resident size of the run.
#include "app/FormMain.h"
#include "app/core/ModuleStartup.h"
#include "app/core/TextRules.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/SurveyContext.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A line "Name:   123 kB" of /proc/self/status, in kB; 0 when missing.
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') {
            return std::stol(line.substr(n + 1));
        }
    }
    return 0;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

int Usage() {
    std::fputs("usage: dormavik-list-bench [--walk-only] [--days TEXT] [--threads N] FOLDER\n",
               stderr);
    return 2;
}

// A press and a release of the left button in the middle of `widget`, as a user's click;
// returns when the click's handler has.
void ClickWithMouse(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

int main(int argc, char** argv) {
    bool walkOnly = false;
    QString daysText = QStringLiteral("120");
    unsigned threads = 0;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--walk-only") == 0) {
            walkOnly = true;
        } else if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc) {
            daysText = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (argv[i][0] == '-' || folder != nullptr) {
            return Usage();
        } else {
            folder = argv[i];
        }
    }
    if (folder == nullptr) {
        return Usage();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window's placement goes to a scratch configuration, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    int qtArgc = 1;
    QApplication qapp(qtArgc, argv);

    // The program's start-up, and its main window.
    StartModules();
    TSharedRegistryScope registry;
    vcl::TApplication application;
    application.SetTitle(QStringLiteral("Dormavik"));
    TfrmMain* form = nullptr;
    application.CreateForm(form);
    form->eDays->SetText(daysText);
    form->eSearch->SetText(QFile::decodeName(folder));
    if (threads > 0) {
        form->SetThreads(threads);
    }
    form->Show();
    QApplication::processEvents();

    long dropped = 0;
    const long baseKb = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    if (walkOnly) {
        os::TLocalFileSystem fileSystem;
        os::TLocalClock clock;
        // On a pool as the window's search, so the two runs differ only by the rows kept.
        TSurveyContext survey(fileSystem, std::vector<std::string>{folder}, threads);
        TStaleFileScan scan(fileSystem, clock, NumberFromText(daysText),
                            [&dropped](const TFileFacts&) { ++dropped; });
        scan.SetPool(&survey.Pool());
        scan.SearchFolder(folder);
    } else {
        ClickWithMouse(form->btnSearch->Widget());
    }
    const double walkMs = MsSince(start);
    // What the user waits for next: the rows in order and the first screen of them.
    const auto sortStart = std::chrono::steady_clock::now();
    const int rows = walkOnly ? static_cast<int>(dropped) : form->FileListView->ItemCount();
    const double sortMs = MsSince(sortStart);
    const auto paintStart = std::chrono::steady_clock::now();
    form->FileListView->View()->viewport()->repaint();
    QApplication::processEvents();
    const double paintMs = MsSince(paintStart);
    const double totalMs = MsSince(start);

    std::printf("mode=%s rows=%d walk_ms=%.1f sort_ms=%.1f paint_ms=%.1f total_ms=%.1f "
                "base_kb=%ld end_kb=%ld peak_kb=%ld\n",
                walkOnly ? "walk" : "fill", rows, walkMs, sortMs, paintMs, totalMs, baseKb,
                StatusKb("VmRSS"), StatusKb("VmHWM"));
    return 0;
}
