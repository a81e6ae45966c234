/*
 * A background thread times out every 200 ms, has the line callback turn the survey's counters and
 * the terminal's current width into a text, and writes it over the one before. ScanLine and
 * CompressLine have the callback's shape and leave the cutting to Fit. The mutex guards the stop
 * flag; the counters are read through the progress object itself.
 */
#include "app/cli/TerminalProgress.h"

#include "app/cli/TerminalDevice.h"
#include "app/cli/TerminalText.h"
#include "app/survey/CompressionReport.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <chrono>

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(200);

QString Count(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

// With 80 cells and a head of 40, the path gets the last 39; a head that leaves no room is cut
// itself and the path dropped.
std::string Fit(const QString& head, const std::string& current, int cells) {
    const QString tail = QString::fromStdString(QuoteForTerminal(current));
    // One cell stays free, so the cursor never wraps to a new line.
    const int room = cells - 1 - DisplayWidth(head);
    const QString line = room > 0 ? head + KeepEnd(tail, room) : KeepEnd(head, cells - 1);
    return line.toLocal8Bit().toStdString();
}

} // namespace

TTerminalProgress::TTerminalProgress(const TSurveyProgress& progress, int fd, TLine line)
    : progress_(progress), fd_(fd), line_(std::move(line)) {
    if (IsTerminal(fd_)) {
        thread_ = std::thread([this] { Run(); });
    }
}

TTerminalProgress::~TTerminalProgress() {
    if (!thread_.joinable()) {
        return;
    }
    {
        // Set under the mutex, so the change cannot slip between Run's test and its wait and go
        // unnoticed until the next timeout.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TTerminalProgress::Run() {
    std::unique_lock lock(mutex_);
    // False means a timeout, so work that ends within the first interval draws no line. The lock
    // is held while drawing; the destructor therefore waits for a draw under way.
    while (!wake_.wait_for(lock, kRedraw, [this] { return stop_; })) {
        Draw(line_(progress_, TerminalColumns(fd_)));
    }
    // Carriage return, then erase to the end of the line.
    WriteToTerminal(fd_, "\r\x1b[K");
}

void TTerminalProgress::Draw(const std::string& text) {
    WriteToTerminal(fd_, "\r" + text + "\x1b[K");
}

std::string TTerminalProgress::ScanLine(const TSurveyProgress& progress, int cells) {
    const QString head = QStringLiteral("Examined %1 files, listed %2: ")
                             .arg(Count(progress.Examined.load()), Count(progress.Listed.load()));
    return Fit(head, progress.Current(), cells);
}

std::string TTerminalProgress::CompressLine(const TSurveyProgress& progress, int cells) {
    const std::uint64_t total = progress.Total.load();
    // Every file is checked before the first is rewritten; the count is known only then.
    if (total == 0) {
        return Fit(QStringLiteral("Checking: "), progress.Current(), cells);
    }
    const std::uint64_t done = progress.Done.load();
    // The file in work is the one after those done; the minimum keeps the end at "340 of 340", not
    // 341.
    const QString head = QStringLiteral("Compressing %1 of %2, %3 done: ")
                             .arg(Count(std::min(done + 1, total)), Count(total),
                                  FormatByteSize(progress.BytesDone.load()));
    return Fit(head, progress.Current(), cells);
}
