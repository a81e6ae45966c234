// dormavik-list-bench: how much filling the report list adds to the walk.
//
//   dormavik-list-bench [--walk-only] [--days TEXT] FOLDER
//
// Builds the list control as the main window has it (five columns over a file list, shown
// in an offscreen window), then walks FOLDER with the program's scan. Normally every listed
// file is appended to the list, which is then sorted and painted; with --walk-only the same
// walk and age test run but the rows are dropped, which is the yardstick. Prints one line:
//
//   mode=fill rows=N walk_ms=W sort_ms=S paint_ms=P total_ms=T base_kb=B end_kb=E peak_kb=K
//
// base_kb is the resident size before the walk, end_kb after the paint, peak_kb the peak
// resident size of the run.
#include "app/FunctionLib.h"
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/rtl/SysUtils.h"

#include <QApplication>
#include <QTableView>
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
    int qtArgc = 1;
    QApplication qapp(qtArgc, argv);
    vcl::LoadFormatSettings();
    FunctionLibStartup();
    vcl::TApplication application;

    // The list as the main window has it.
    vcl::TWinControl host(nullptr, new QWidget);
    host.SetBounds(0, 0, 424, 140);
    auto* view = new vcl::TListView(&host);
    view->SetParent(&host);
    view->SetAlign(vcl::TAlign::alClient);
    view->SetReadOnly(true);
    view->SetRowSelect(true);
    view->SetHotTrack(true);
    view->SetSortType(vcl::TSortType::stText);
    for (const char* caption : {"Name", "Path", "Last Accessed", "Size", "Compressed"}) {
        view->Columns().Add()->SetCaption(QString::fromLatin1(caption));
    }
    view->Columns().Items(0)->SetWidth(100);
    view->Columns().Items(1)->SetWidth(100);
    auto owned = std::make_unique<TFileList>();
    TFileList& list = *owned;
    view->SetData(std::move(owned));
    host.Widget()->show();
    QApplication::processEvents();

    os::TLocalFileSystem fileSystem;
    os::TLocalClock clock;
    long dropped = 0;
    const long baseKb = StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    {
        TFileList::TUpdate update(list);
        TStaleFileScan::TSink sink;
        if (walkOnly) {
            sink = [&dropped](const TFileFacts&) { ++dropped; };
        } else {
            sink = [&list](const TFileFacts& facts) { list.Append(facts); };
        }
        TStaleFileScan scan(fileSystem, clock, NumberFromText(daysText), std::move(sink));
        scan.SearchFolder(folder);
    }
    const double walkMs = MsSince(start);
    // What the user waits for next: the rows in order and the first screen of them.
    const auto sortStart = std::chrono::steady_clock::now();
    const int rows = walkOnly ? static_cast<int>(dropped) : view->ItemCount();
    const double sortMs = MsSince(sortStart);
    const auto paintStart = std::chrono::steady_clock::now();
    view->View()->viewport()->repaint();
    QApplication::processEvents();
    const double paintMs = MsSince(paintStart);
    const double totalMs = MsSince(start);

    std::printf("mode=%s rows=%d walk_ms=%.1f sort_ms=%.1f paint_ms=%.1f total_ms=%.1f "
                "base_kb=%ld end_kb=%ld peak_kb=%ld\n",
                walkOnly ? "walk" : "fill", rows, walkMs, sortMs, paintMs, totalMs, baseKb,
                StatusKb("VmRSS"), StatusKb("VmHWM"));
    return 0;
}
