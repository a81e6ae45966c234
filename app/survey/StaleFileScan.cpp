#include "app/survey/StaleFileScan.h"

#include "app/survey/FolderWalk.h"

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
    TFolderWalk walk(fileSystem_, threads_, progress_);
    walk.Walk(folderText.back() == '/' ? folderText : folderText + '/',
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
    if (!fileSystem_.FileInformation(path, info)) {
        return;
    }
    const std::size_t slash = path.rfind('/');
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
    // How the data is held costs a look at the extents: only listed files pay for it.
    const bool compressed = fileSystem_.HeldCompressed(std::string(prefix).append(name), info);
    sink_(TFileFacts{prefix, name, lastAccess, info.Size, compressed, info.Id});
    if (progress_ != nullptr) {
        progress_->Listed.fetch_add(1, std::memory_order_relaxed);
    }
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
