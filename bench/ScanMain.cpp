// dormavik-scan: the program's own scan (and compression pass) without a window.
//
//   dormavik-scan [--days TEXT] [--threads N] [--compress | --walk-only] FOLDER
//
// Walks FOLDER with the day text (default "120", read like the day field) on N threads
// (default: as the program chooses; 1 reads every folder on the main thread), and prints the
// list in its order, one row per line, the five column texts separated by tabs; a
// backslash, tab or newline inside a text is written as \\, \t, \n. Names and folders are
// written as their bytes. With --compress the compression pass follows; the warning of a
// failure and its reason go to standard error and the exit status is 1; otherwise the
// pass's report goes there. With --walk-only the files are walked and tested as the scan
// does, rows and all, but not put in a list: only their count is printed.
#include "app/core/ModuleStartup.h"
#include "app/core/TextRules.h"
#include "app/survey/CompressionPass.h"
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "platform/os/Clock.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

class TOutput {
public:
    explicit TOutput(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 4096); }
    ~TOutput() { Flush(); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Escaped(std::string_view text) {
        // Most texts hold none of the three; memchr tells that fastest.
        if (std::memchr(text.data(), '\\', text.size()) == nullptr &&
            std::memchr(text.data(), '\t', text.size()) == nullptr &&
            std::memchr(text.data(), '\n', text.size()) == nullptr) {
            buffer_ += text;
            return;
        }
        while (!text.empty()) {
            const auto special = std::find_if(text.begin(), text.end(), [](char c) {
                return c == '\\' || c == '\t' || c == '\n';
            });
            buffer_.append(text.begin(), special);
            if (special == text.end()) {
                break;
            }
            buffer_ += *special == '\\' ? "\\\\" : *special == '\t' ? "\\t" : "\\n";
            text.remove_prefix(static_cast<std::size_t>(special - text.begin()) + 1);
        }
    }
    void Escaped(const QString& text) {
        const QByteArray bytes = text.toLocal8Bit();
        Escaped(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    void Raw(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kFlushAt) {
            Flush();
        }
    }
    bool Flush() {
        const bool ok = buffer_.empty() ||
                        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
        buffer_.clear();
        return std::fflush(file_) == 0 && ok;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::FILE* file_;
    std::string buffer_;
};

int Usage() {
    std::fputs("usage: dormavik-scan [--days TEXT] [--threads N] [--compress | --walk-only] "
               "FOLDER\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QString daysText = QStringLiteral("120");
    bool compress = false;
    bool walkOnly = false;
    unsigned threads = 0;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc) {
            daysText = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > 64) {
                return Usage();
            }
            threads = static_cast<unsigned>(n);
        } else if (std::strcmp(argv[i], "--compress") == 0) {
            compress = true;
        } else if (std::strcmp(argv[i], "--walk-only") == 0) {
            walkOnly = true;
        } else if (std::strcmp(argv[i], "--") == 0 && i + 2 == argc) {
            folder = argv[++i];
        } else if (argv[i][0] == '-' || folder != nullptr) {
            return Usage();
        } else {
            folder = argv[i];
        }
    }
    if (folder == nullptr || (compress && walkOnly)) {
        return Usage();
    }

    // The program's start-up: the user's locale, and numeric short dates.
    StartModules();

    os::TLocalFileSystem fileSystem;
    os::TLocalClock clock;
    if (walkOnly) {
        std::size_t rows = 0;
        std::size_t compressed = 0;
        TStaleFileScan scan(fileSystem, clock, NumberFromText(daysText),
                            [&](const TFileFacts& facts) {
                                ++rows;
                                compressed += facts.Compressed ? 1 : 0;
                            });
        scan.SetThreads(threads);
        scan.SearchFolder(folder);
        std::printf("%zu rows, %zu compressed\n", rows, compressed);
        return 0;
    }
    TFileList list(vcl::CollationLocale());
    {
        TFileList::TUpdate update(list);
        TStaleFileScan scan(fileSystem, clock, NumberFromText(daysText),
                            [&list](const TFileFacts& facts) { list.Append(facts); });
        scan.SetThreads(threads);
        scan.SearchFolder(folder);
    }

    TOutput out(stdout);
    // Many files share a day; its text is made once.
    std::unordered_map<vcl::TDayNumber, QByteArray> dateTexts;
    const int rows = list.RowCount();
    for (int i = 0; i < rows; ++i) {
        const TFileRow& row = list.Row(i);
        out.Escaped(row.NameBytes());
        out.Raw("\t");
        out.Escaped(row.PathBytes());
        out.Raw("\t");
        auto date = dateTexts.find(row.LastAccessDay());
        if (date == dateTexts.end()) {
            date = dateTexts.emplace(row.LastAccessDay(), row.LastAccessed().toLocal8Bit()).first;
        }
        out.Escaped(std::string_view(date->second.constData(),
                                     static_cast<std::size_t>(date->second.size())));
        out.Raw("\t");
        out.Escaped(row.Size());
        out.Raw("\t");
        out.Escaped(row.Compressed());
        out.Raw("\n");
    }
    if (!out.Flush()) {
        std::perror("dormavik-scan: writing the list");
        return 2;
    }

    if (compress) {
        TLocalCompressionTarget target;
        const TCompressionOutcome outcome = CompressRows(list, target);
        TOutput err(stderr);
        if (outcome.Failure) {
            err.Raw(outcome.Failure->FullPath);
            err.Raw(TCompressionFailure::kSuffix);
            err.Raw("\n");
            err.Escaped(outcome.FailureDetail());
            err.Raw("\n");
            return 1;
        }
        if (outcome.AskedAnything()) {
            err.Escaped(outcome.Report.Text());
            err.Raw("\n");
        }
    }
    return 0;
}
