/*
 * Gathers text in memory and hands it to the stream in blocks of about a megabyte. Both Escaped
 * forms and Raw add to one buffer, and a write that fails on the way is remembered until the next
 * explicit Flush reports it.
 */
#include "app/cli/BufferedOutput.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kFlushAt = 1 << 20;
}

TBufferedOutput::TBufferedOutput(std::FILE* file) : file_(file) {
    buffer_.reserve(kFlushAt + 4096);
}

TBufferedOutput::~TBufferedOutput() {
    // The result is lost here, so a caller that must know of a failed write calls Flush first.
    Flush();
}

void TBufferedOutput::Escaped(std::string_view text) {
    // Most texts hold none of the three; memchr tells that fastest.
    if (std::memchr(text.data(), '\\', text.size()) == nullptr &&
        std::memchr(text.data(), '\t', text.size()) == nullptr &&
        std::memchr(text.data(), '\n', text.size()) == nullptr) {
        Raw(text);
        return;
    }
    while (!text.empty()) {
        const auto special = std::find_if(
            text.begin(), text.end(), [](char c) { return c == '\\' || c == '\t' || c == '\n'; });
        buffer_.append(text.begin(), special);
        if (special == text.end()) {
            break;
        }
        buffer_ += *special == '\\' ? "\\\\" : *special == '\t' ? "\\t" : "\\n";
        text.remove_prefix(static_cast<std::size_t>(special - text.begin()) + 1);
    }
    // Adds nothing, but runs the size check that the loop's direct appends skipped.
    Raw({});
}

void TBufferedOutput::Escaped(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    Escaped(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TBufferedOutput::Raw(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kFlushAt) {
        Flush();
    }
}

bool TBufferedOutput::Flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
    }
    // Cleared after a failed write too, so those bytes are not tried again.
    buffer_.clear();
    if (std::fflush(file_) != 0) {
        failed_ = true;
    }
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}
