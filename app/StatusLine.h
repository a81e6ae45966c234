// The main window's hint panel around a search or a compression pass: the progress while
// it runs, fitted to the panel, and what happened in that run once it has ended.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

class QWidget;

struct TCompressionOutcome;

// A count grouped the way the locale groups digits, as the command line prints them
// ("89,026" in English, "89.026" in German).
QString CountText(std::uint64_t n);

// `lead`, then as much of `tail` as the room left, in pixels of `metrics`, holds: a folder
// keeps its end (the folder being read), a file name its middle is dropped.
enum class TTailKind { Folder, FileName };
QString FitText(const QString& lead, const QString& tail, TTailKind kind,
                const QFontMetrics& metrics, int room);

// While a search runs: "Searching: 89,026 examined, 1,234 listed: " before the folder.
QString SearchProgressLead(std::uint64_t examined, std::uint64_t listed);
// While a pass runs: "Compressing 3 of 20: " before the file's name.
QString PassProgressLead(std::uint64_t at, std::uint64_t total);

// What a search did, for the panel once it has ended: "Search done: 12 files listed of
// 89,026 examined." or, stopped, "Search stopped: 154,800 files kept."; when it failed
// with an error, "Search failed: 3 files kept."
enum class TRunEnd { Done, Stopped, Failed };
QString SearchOutcomeText(TRunEnd end, std::uint64_t examined, std::uint64_t listed);

// What a pass did: "Compression done: 3 of 3 files compressed.", "Compression stopped:
// 5 of 20 files compressed." (`finished` of `total` when it was stopped), "Compression
// stopped at a file it could not compress: 1 file compressed before it." or, with nothing
// to ask, "Nothing to compress: ...". `rows` is the number of rows of the list.
QString PassOutcomeText(const TCompressionOutcome& outcome, std::uint64_t finished,
                        std::uint64_t total, int rows);

// A run's progress for a screen reader, politely, from `source` (the status bar): at most
// one announcement every kEvery while the run goes on, none in its first kEvery, and what
// it did once when it ends. `now` is the clock it is measured by.
class TProgressAnnouncer {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kEvery{5};

    explicit TProgressAnnouncer(QWidget* source,
                                std::function<TClock::time_point()> now = TClock::now);
    void Progress(const QString& text);
    // Only the first call announces.
    void Finished(const QString& text);

private:
    QWidget* source_;
    std::function<TClock::time_point()> now_;
    TClock::time_point last_;
    bool finished_ = false;
};
