// The walk for files not accessed for a number of days.
#pragma once

#include "app/survey/FileRow.h"
#include "app/survey/FolderWalk.h"
#include "app/survey/SurveyProgress.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class TWorkPool;

// Walks a folder tree depth first: in each folder every file is tested before any
// subfolder is entered, and subfolders are entered in enumeration order. Hidden, system
// and volume-label folders are left out; hidden and system files are tested like any
// other. A file is listed when T - N > A, with T today's local date and A the UTC day of
// its last access (both day numbers), N the day count. A folder that cannot be read, and
// a file whose information cannot be read, add nothing; a folder already entered in this
// walk (a link leading back) is not entered again; nor is a folder that is the root of a
// mount of the kernel's own pseudo file systems (it carries the system attribute). Named
// pipes, sockets and device nodes are no files. Folders are read on the survey's pool;
// the rows, their order and what is entered are the same for any thread count.
class TStaleFileScan {
public:
    using TSink = std::function<void(const TFileFacts&)>;

    // `days` is N, read from the day field by the caller. Every listed file goes to `sink`,
    // in walk order. A `progress` given counts the files and names each folder read; once
    // it is cancelled the walk stops at the next entry.
    TStaleFileScan(os::IFileSystem& fileSystem, os::IClock& clock, long double days, TSink sink,
                   TSurveyProgress* progress = nullptr);

    // The survey's pool, whose threads read folders ahead of the walk (see TFolderWalk);
    // none (the default) reads every folder on the calling thread. Must outlive the scan.
    void SetPool(TWorkPool* pool) { pool_ = pool; }
    // The thread count of the last SearchFolder.
    unsigned ThreadsUsed() const { return threadsUsed_; }
    // As the constructor's `progress`: counts examined and listed files and names the
    // folder being read; a cancel stops the walk within an entry, and the rows sent until
    // then are a start of the whole walk's rows. Must outlive the scan; nullptr for none.
    void SetProgress(TSurveyProgress* progress) { progress_ = progress; }

    // What the walk leaves out beyond the rules above, and whom it tells of folders it
    // could not read (TWalkLimits). MinSize applies to ExamineFile too.
    void SetLimits(TWalkLimits limits) { limits_ = std::move(limits); }

    // Walks the folder named by `folderText`, as typed: a "/" is added unless it ends
    // with one. An empty text walks nothing. From any thread; the sink is called on this
    // one, in walk order.
    void SearchFolder(const std::string& folderText);
    // Tests the one file at `path`; Path is everything up to the last "/".
    void ExamineFile(const std::string& path);

    // The UTC calendar day of a moment given in seconds since 1970, for any year.
    static vcl::TDayNumber UtcDay(std::int64_t secondsSince1970);

private:
    void Examine(std::string_view prefix, std::string_view name, const os::TFileInformation& info);
    vcl::TDayNumber Today();
    // The last access before which a file may be listed during this walk.
    std::int64_t HeldBefore();
    bool Cancelled() const;

    os::IFileSystem& fileSystem_;
    os::IClock& clock_;
    long double days_;
    TSink sink_;
    TSurveyProgress* progress_;

    TWalkLimits limits_;
    TWorkPool* pool_ = nullptr;
    unsigned threadsUsed_ = 0;
    os::TLocalDateTime lastNow_;
    vcl::TDayNumber lastToday_ = 0;
};
