// What a compression pass did, as numbers and as the sentences the user reads. The window
// shows them in its boxes; the command line prints the same text.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The free space of one file system before and after the pass.
struct TVolumeGain {
    std::string MountPoint;
    std::uint64_t FreeBefore = 0;
    std::uint64_t FreeAfter = 0;
};

struct TCompressionReport {
    // Rewritten, and every data extent is now held compressed.
    std::uint64_t CompressedFiles = 0;
    std::uint64_t CompressedBytes = 0;
    // Rewritten, but the file system kept the data as it was (it does not compress).
    std::uint64_t UnchangedFiles = 0;
    std::uint64_t UnchangedBytes = 0;
    // Marked compressed by the scan, so left alone.
    std::uint64_t AlreadyFiles = 0;
    std::uint64_t AlreadyBytes = 0;
    // Files the pass would have rewritten, and whether a cancel stopped it early.
    std::uint64_t PlannedFiles = 0;
    bool Cancelled = false;
    std::vector<TVolumeGain> Volumes;

    std::uint64_t RewrittenFiles() const { return CompressedFiles + UnchangedFiles; }

    // The report of a pass that ended without a refusal, e.g. "Compressed 20 files
    // (80.9 MB). Free space on /home grew by 75.0 MB."
    QString Text(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
    // What was done before a refusal, for the warning's detail line, e.g. "3 files were
    // compressed before it (12.0 MB)."
    QString BeforeRefusalText(const vcl::TFormatSettings& fs = vcl::FormatSettings) const;
};

// A byte count for people: "512 bytes", "80.9 MB", "1.5 GB" (powers of 1000), with the
// locale's separators.
QString FormatByteSize(std::uint64_t bytes, const vcl::TFormatSettings& fs = vcl::FormatSettings);
