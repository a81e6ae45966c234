// The listed rows as the command line prints them.
#pragma once

#include "app/cli/BufferedOutput.h"
#include "app/survey/FileList.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class TWorkPool;

enum class TRowFormat {
    // Aligned columns under the list's captions, sizes in decimal units, names quoted
    // (QuoteForTerminal): for a terminal.
    Text,
    // The five texts of the window's list, tab-separated, escaped as TBufferedOutput does.
    Tsv,
    // JSON Lines with the underlying values.
    Json,
    // Only how many files the list would hold and how many of them are compressed: the
    // walk and the age test without the list.
    Count,
    // The full paths, each ended by a NUL byte, exactly: for xargs -0 and compress --from.
    Paths,
};

// "text", "tsv", "json" or "count" (Paths has no name: -0 asks for it).
std::optional<TRowFormat> RowFormatFromName(const QString& name);

// Writes the rows of `list`, in its order, to `out` (Count is written by the caller); the
// texts are made on `pool`, the survey's. The list is sorted already.
void WriteRows(const TFileList& list, TRowFormat format, TBufferedOutput& out, TWorkPool& pool);

// One row as a JSON object on a line of its own: "name" and "folder" as text when their
// bytes are valid UTF-8, else "name_base64" / "folder_base64" with the bytes themselves;
// "last_access" the ISO date; "size" in bytes; "compressed" a boolean.
std::string JsonLine(const TFileRow& row);
void AppendJsonLine(std::string& out, const TFileRow& row);

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);
// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// YYYY-MM-DD; a year beyond 0000..9999 gets a sign and as many digits as it needs.
std::string IsoDate(vcl::TDayNumber day);
