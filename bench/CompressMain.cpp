// dormavik-compress: the program's own scan and compression pass without a window, for the
// compression benchmark.
//
//   dormavik-compress [--threads N] FOLDER
//
// Lists every file of FOLDER (whatever its age), then compresses the listed files with the
// pass the window runs, rewriting on N threads (default 1). The pass's report goes to
// standard output; a refusal's warning and its reason go to standard error, and the exit
// status is then 1.
#include "app/core/ModuleStartup.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fputs("usage: dormavik-compress [--threads N] FOLDER\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int threads = 1;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
            if (threads < 1 || threads > 256) {
                return Usage();
            }
        } else if (argv[i][0] == '-' || folder != nullptr) {
            return Usage();
        } else {
            folder = argv[i];
        }
    }
    if (folder == nullptr) {
        return Usage();
    }
    StartModules();

    os::TLocalFileSystem fileSystem;
    os::TLocalClock clock;
    TFileList list(vcl::CollationLocale());
    {
        TFileList::TUpdate update(list);
        // A negative day count lists every file, whenever it was last read.
        TStaleFileScan scan(fileSystem, clock, -1,
                            [&list](const TFileFacts& facts) { list.Append(facts); });
        scan.SearchFolder(folder);
    }

    TLocalCompressionTarget target;
    TWorkPool pool(static_cast<unsigned>(threads));
    TCompressionOptions options;
    if (threads > 1) {
        options.ParallelFor = OnPool(pool);
    }
    const TCompressionOutcome outcome = CompressRows(list, target, options);
    if (outcome.Failure) {
        std::fprintf(stderr, "%s%s\n%s\n", outcome.Failure->FullPath.c_str(),
                     TCompressionFailure::kSuffix,
                     outcome.FailureDetail().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", outcome.Report.Text().toLocal8Bit().constData());
    return 0;
}
