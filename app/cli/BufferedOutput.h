// Output to a stream in large writes, with the escapes that keep one row on one line.
#pragma once

#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

class TBufferedOutput {
public:
    explicit TBufferedOutput(std::FILE* file);
    ~TBufferedOutput();
    TBufferedOutput(const TBufferedOutput&) = delete;
    TBufferedOutput& operator=(const TBufferedOutput&) = delete;

    // A backslash, tab or newline is written as \\, \t, \n; every other byte as it is.
    void Escaped(std::string_view text);
    // The text in the locale's encoding, escaped as above.
    void Escaped(const QString& text);
    void Raw(std::string_view text);
    // Writes what is buffered; false when the stream refused any of it since the last
    // Flush (a full disk, a closed pipe).
    bool Flush();

private:
    std::FILE* file_;
    std::string buffer_;
    bool failed_ = false;
};
