// The walk for files not accessed for a number of days.
#pragma once

#include "app/survey/FileRow.h"
#include "app/survey/SurveyProgress.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// Walks a folder tree depth first: in each folder every file is tested before any
// subfolder is entered, and subfolders are entered in enumeration order. Hidden, system
// and volume-label folders are left out; hidden and system files are tested like any
// other. A file is listed when T - N > A, with T today's local date and A the UTC day of
// its last access (both day numbers), N the day count. A folder that cannot be read, and
// a file whose information cannot be read, add nothing; a folder already entered in this
// walk (a link leading back) is not entered again.
class TStaleFileScan {
public:
    using TSink = std::function<void(const TFileFacts&)>;

    // `days` is N, read from the day field by the caller. Every listed file goes to `sink`,
    // in walk order. A `progress` given counts the files and names each folder read; once
    // it is cancelled the walk stops at the next entry.
    TStaleFileScan(os::IFileSystem& fileSystem, os::IClock& clock, long double days, TSink sink,
                   TSurveyProgress* progress = nullptr);

    // Walks the folder named by `folderText`, as typed: a "/" is added unless it ends
    // with one. An empty text walks nothing.
    void SearchFolder(const std::string& folderText);
    // Tests the one file at `path`; Path is everything up to the last "/".
    void ExamineFile(const std::string& path);

    // The UTC calendar day of a moment given in seconds since 1970, for any year.
    static vcl::TDayNumber UtcDay(std::int64_t secondsSince1970);

private:
    void Search(const std::string& prefix);
    // `folder` holds the file, or is nullptr for a file named by its full path.
    void Examine(std::string_view prefix, std::string_view name, const os::TFileInformation& info,
                 os::IFolder* folder);
    vcl::TDayNumber Today();
    bool Cancelled() const;

    os::IFileSystem& fileSystem_;
    os::IClock& clock_;
    long double days_;
    TSink sink_;
    TSurveyProgress* progress_;

    std::set<os::TFileId> entered_;
    os::TFolderEntries entries_; // reused folder by folder; read again after each subfolder
    os::TLocalDateTime lastNow_;
    vcl::TDayNumber lastToday_ = 0;
};
