// What a compression pass did, as numbers and as the sentences the user reads. The window
// shows them in its boxes; the command line prints the same text.
#pragma once

#include "platform/os/CompressionTarget.h"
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
    os::TRewriteKind Kind = os::TRewriteKind::rkCompress;
    // Nothing was rewritten: the counts say what a pass would do.
    bool DryRun = false;
    // Rewritten and now held compressed, in whole or in part (decompressing: now held as
    // it is); HeldBytes of their data is held compressed.
    std::uint64_t CompressedFiles = 0;
    std::uint64_t CompressedBytes = 0;
    std::uint64_t HeldBytes = 0;
    std::uint64_t DataBytes = 0;
    // Rewritten, but the file system kept none of the data compressed (it does not
    // compress); decompressing: some of it stayed compressed.
    std::uint64_t UnchangedFiles = 0;
    std::uint64_t UnchangedBytes = 0;
    // Rewritten, but not looked at again: the pass was stopped before.
    std::uint64_t UnverifiedFiles = 0;
    std::uint64_t UnverifiedBytes = 0;
    // Left alone: btrfs declined their data before and it has not changed since.
    std::uint64_t DeclinedFiles = 0;
    std::uint64_t DeclinedBytes = 0;
    // Listed links to files, left alone (links are not followed).
    std::uint64_t LinksLeftAlone = 0;
    // Marked compressed by the scan (decompressing: not marked), so left alone.
    std::uint64_t AlreadyFiles = 0;
    std::uint64_t AlreadyBytes = 0;
    // Refused by the checks and left out (a dry run, or going on past refusals).
    std::uint64_t RefusedFiles = 0;
    // Files the pass would rewrite, and whether a cancel stopped it early.
    std::uint64_t PlannedFiles = 0;
    std::uint64_t PlannedBytes = 0;
    bool Cancelled = false;
    // Rewritten before the first failing row in list order, and after it (rewrites already
    // under way when it failed).
    std::uint64_t BeforeFailureFiles = 0;
    std::uint64_t BeforeFailureBytes = 0;
    std::uint64_t AfterFailureFiles = 0;
    std::uint64_t AfterFailureBytes = 0;
    std::vector<TVolumeGain> Volumes;

    std::uint64_t RewrittenFiles() const {
        return CompressedFiles + UnchangedFiles + UnverifiedFiles;
    }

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
