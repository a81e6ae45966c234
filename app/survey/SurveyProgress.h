// What a running survey (a scan or a compression pass) has done so far, and the request
// to stop it. The survey's threads write it; a window timer or a terminal line reads it.
// Plain atomics and one short lock per folder or file: never a signal per file.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class TSurveyProgress {
public:
    // The scan: files tested and files listed so far.
    std::atomic<std::uint64_t> Examined{0};
    std::atomic<std::uint64_t> Listed{0};
    // The compression pass: files finished of Total, and their bytes.
    std::atomic<std::uint64_t> Done{0};
    std::atomic<std::uint64_t> Total{0};
    std::atomic<std::uint64_t> BytesDone{0};

    // The folder being read, or the file being compressed (bytes, as the file system
    // gives them).
    void SetCurrent(std::string_view current) {
        std::lock_guard lock(mutex_);
        current_.assign(current);
    }
    std::string Current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // Asks the survey to stop at the next entry (a scan) or after the file being
    // rewritten (a pass). Safe from any thread, and from a signal handler.
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::string current_;
    std::atomic<bool> cancelled_{false};
};
