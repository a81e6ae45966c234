// The pass that asks the file system to compress the listed files.
#pragma once

#include "app/survey/FileList.h"
#include "app/survey/SurveyProgress.h"

#include <QString>
#include <functional>
#include <string>

// The file that stopped a pass.
struct TCompressionFailure {
    std::string FullPath;
    // The warning shown to the user: the full path followed by " Could Not Be Compressed.".
    QString Text() const;
    static constexpr const char* kSuffix = " Could Not Be Compressed.";
};

// Asks for one file, by its full path, to be kept compressed; true when it is.
using TCompressOne = std::function<bool(const std::string& fullPath)>;

// Goes through the rows in list order and calls `compress` for each row whose Compressed
// text is empty. The first refusal is handed to `onFailure` and ends the pass; files of
// later rows are not touched. No row is changed. True when no request was refused.
// A `progress` given counts the files to ask (Total) and those asked (Done) and names the
// one being asked; once it is cancelled the pass ends before the next file.
bool CompressRows(const TFileList& rows, const TCompressOne& compress,
                  const std::function<void(const TCompressionFailure&)>& onFailure,
                  TSurveyProgress* progress = nullptr);
