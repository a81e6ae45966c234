// A single progress line on a terminal, redrawn a few times a second from a survey's
// counters.
#pragma once

#include "app/survey/SurveyProgress.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TTerminalProgress {
public:
    // The line's text in the locale's encoding, made from the counters, at most `cells`
    // cells wide.
    using TLine = std::function<std::string(const TSurveyProgress&, int cells)>;

    // Draws on `fd` only when it is a terminal; otherwise does nothing at all.
    TTerminalProgress(const TSurveyProgress& progress, int fd, TLine line);
    // Stops drawing and clears the line.
    ~TTerminalProgress();
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    bool Active() const { return thread_.joinable(); }

    // "Examined 1,234 files, listed 56: /current/folder/"; the path quoted
    // (QuoteForTerminal), its end kept.
    static std::string ScanLine(const TSurveyProgress& progress, int cells);
    // "Compressing 12 of 340, 45.6 MB done: /current/file", or "Checking: /file" while
    // the files are checked before the rewrites.
    static std::string CompressLine(const TSurveyProgress& progress, int cells);

private:
    void Run();
    void Draw(const std::string& text);

    const TSurveyProgress& progress_;
    const int fd_;
    const TLine line_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_; // last: joined before anything it reads goes
};

// Cells across the terminal on `fd`; 80 when it does not say.
int TerminalColumns(int fd);
