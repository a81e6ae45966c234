#include "app/survey/StaleFileScan.h"

#include "app/survey/FolderWalk.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

TStaleFileScan::TStaleFileScan(os::IFileSystem& fileSystem, os::IClock& clock, long double days,
                               TSink sink, TSurveyProgress* progress)
    : fileSystem_(fileSystem), clock_(clock), days_(days), sink_(std::move(sink)),
      progress_(progress) {}

vcl::TDayNumber TStaleFileScan::UtcDay(std::int64_t secondsSince1970) {
    return vcl::DayNumberFromUnixSeconds(secondsSince1970);
}

void TStaleFileScan::SearchFolder(const std::string& folderText) {
    if (folderText.empty()) {
        return;
    }
    TFolderWalk walk(fileSystem_, pool_, progress_);
    walk.ReadHeldCompressedBefore(HeldBefore());
    walk.SetLimits(limits_);
    // A folder typed with '/' on Windows keeps it; the walk adds the system's delimiter.
    const bool delimited = folderText.back() == '/' || folderText.back() == os::PathDelimiter;
    walk.Walk(delimited ? folderText : folderText + os::PathDelimiter,
              [this](const std::string& prefix, const std::vector<TWalkedFile>& files) {
                  for (const TWalkedFile& file : files) {
                      if (progress_ != nullptr) {
                          if (Cancelled()) {
                              return false;
                          }
                          progress_->Examined.fetch_add(1, std::memory_order_relaxed);
                      }
                      Examine(prefix, file.Name, file.Info);
                  }
                  return true;
              });
    threadsUsed_ = walk.ThreadsUsed();
}

void TStaleFileScan::ExamineFile(const std::string& path) {
    os::TFileInformation info;
    if (!fileSystem_.FileInformation(path, info) || info.Size < limits_.MinSize) {
        return;
    }
    const char delimiters[] = {'/', os::PathDelimiter, '\0'};
    const std::size_t slash = path.find_last_of(delimiters);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view whole(path);
    Examine(whole.substr(0, nameStart), whole.substr(nameStart), info);
}

void TStaleFileScan::Examine(std::string_view prefix, std::string_view name,
                             const os::TFileInformation& info) {
    const vcl::TDayNumber lastAccess = UtcDay(info.LastAccessSeconds);
    // Today is read for every file, so a scan across midnight tests later files against
    // the new date.
    const vcl::TDayNumber today = Today();
    if (!(static_cast<long double>(today) - days_ > static_cast<long double>(lastAccess))) {
        return;
    }
    // How the data is held costs a look at the extents: the walk's reader took it for the
    // files that may be listed; any other listed file pays for it here.
    const bool compressed =
        info.HeldKnown ? info.HeldCompressed
                       : fileSystem_.HeldCompressed(std::string(prefix).append(name), info);
    sink_(TFileFacts{prefix, name, lastAccess, info.Size, compressed, info.Id});
    if (progress_ != nullptr) {
        progress_->Listed.fetch_add(1, std::memory_order_relaxed);
    }
}

std::int64_t TStaleFileScan::HeldBefore() {
    // A file is listed when T - N > A. Days turn during a walk, so the bound leaves room for
    // a day more than today; a file beyond it that is listed all the same (a walk that
    // lasts days) is looked at in Examine.
    const long double lastDay = std::ceil(static_cast<long double>(Today()) - days_ + 2);
    const long double seconds =
        (lastDay - static_cast<long double>(UtcDay(0))) * static_cast<long double>(86400);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    if (std::isnan(seconds) || seconds >= static_cast<long double>(kMax)) {
        return kMax;
    }
    if (seconds <= static_cast<long double>(kMin)) {
        return kMin;
    }
    return static_cast<std::int64_t>(seconds);
}

bool TStaleFileScan::Cancelled() const {
    return progress_ != nullptr && progress_->Cancelled();
}

vcl::TDayNumber TStaleFileScan::Today() {
    const os::TLocalDateTime now = clock_.Now();
    if (now.Year != lastNow_.Year || now.Month != lastNow_.Month || now.Day != lastNow_.Day) {
        lastToday_ = vcl::DayNumberFromCivil(now.Year, now.Month, now.Day);
        lastNow_ = now;
    }
    return lastToday_;
}
