// dormavik-list-bench: how much filling the report list adds to the walk.
//
//   dormavik-list-bench [--walk-only] [--days TEXT] FOLDER
//
// Starts the main window offscreen as the program does, with FOLDER and the day text in its
// fields, then presses Search: the scan fills the window's list, which is then sorted and
// painted. With --walk-only the same walk and age test run but the rows are dropped, which
// is the yardstick. Prints one line:
//
//   mode=fill rows=N walk_ms=W sort_ms=S paint_ms=P total_ms=T base_kb=B end_kb=E peak_kb=K
//
// base_kb is the resident size before the walk, end_kb after the paint, peak_kb the peak
// resident size of the run.
#include "app/FormMain.h"
#include "app/core/ModuleStartup.h"
#include "app/core/TextRules.h"
#include "app/survey/StaleFileScan.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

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
    std::fputs("usage: dormavik-list-bench [--walk-only] [--days TEXT] FOLDER\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool walkOnly = false;
    QString daysText = QStringLiteral("120");
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--walk-only") == 0) {
            walkOnly = true;
        } else if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc) {
            daysText = QString::fromLocal8Bit(argv[++i]);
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
    form->Show();
    QApplication::processEvents();

    long dropped = 0;
    const long baseKb = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    if (walkOnly) {
        os::TLocalFileSystem fileSystem;
        os::TLocalClock clock;
        TStaleFileScan scan(fileSystem, clock, NumberFromText(daysText),
                            [&dropped](const TFileFacts&) { ++dropped; });
        scan.SearchFolder(folder);
    } else {
        // What the Search button does.
        form->btnSearch->Click();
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
