// What the command line asks for.
#pragma once

#include "app/cli/RowFormat.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

enum class TCliCommand { List, Compress, Decompress };

inline constexpr unsigned kMaxThreads = 64;

struct TCliOptions {
    TCliCommand Command = TCliCommand::List;
    long double Days = 120;
    bool DaysGiven = false;
    unsigned Threads = 0; // 0: the survey's own choice
    TRowFormat Format = TRowFormat::Text;
    bool Null = false; // list: the paths, each ended by a NUL
    bool DryRun = false;
    bool KeepGoing = false;
    // compress: the file naming the paths to compress ("-" standard input), or empty.
    std::string From;
    std::vector<std::string> Excludes; // the --exclude patterns, bytes
    std::uint64_t MinSize = 0;
    bool OneFileSystem = false;
    bool NoFollow = false;
    std::vector<std::string> Folders; // bytes, exactly as given
};

struct TCliRequest {
    enum TKind { kRun, kHelp, kVersion, kUsageError };
    TKind Kind = kUsageError;
    TCliOptions Options;
    // The error for kUsageError, the help text for kHelp; in the locale's encoding.
    QByteArray Text;
};

// `arguments` are the program's arguments, the program name first, each decoded as
// Latin-1 so that every byte comes back unchanged (folders are bytes, not text).
TCliRequest ParseCliArguments(const QStringList& arguments);

// The day count, read strictly: an optional sign and digits with at most one decimal
// separator (the locale's or "."), nothing else. False for any other text.
bool ReadDayCount(const QString& text, long double& days);

// A size as --min-size takes it: digits, then optionally k, M, G or T (powers of 1000, the
// units the command line prints), or Ki, Mi, Gi, Ti (powers of 1024), and optionally "B".
// False for any other text or a size beyond 2^64 - 1.
bool ReadByteSize(const QString& text, std::uint64_t& bytes);
