#include "app/survey/StaleFileScan.h"

#include <utility>
#include <vector>

namespace {

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

} // namespace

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
    entered_.clear();
    Search(folderText.back() == '/' ? folderText : folderText + '/');
}

void TStaleFileScan::Search(const std::string& prefix) {
    std::vector<std::string> subfolders;
    {
        const std::unique_ptr<os::IFolder> folder = fileSystem_.OpenFolder(prefix);
        if (!folder || !entered_.insert(folder->Id()).second) {
            return;
        }
        if (progress_ != nullptr) {
            progress_->SetCurrent(prefix);
        }
        if (!folder->ReadEntries(entries_, os::TEntryDetail::Kind)) {
            return;
        }
        // The file pass: every entry that is not a folder, whatever its other bits.
        for (std::size_t i = 0; i < entries_.Count(); ++i) {
            if (Cancelled()) {
                return;
            }
            const os::TFolderEntry entry = entries_[i];
            if (IsDotOrDotDot(entry.Name) || (entry.Attributes & os::faDirectory) != 0) {
                continue;
            }
            os::TFileInformation info;
            if (folder->FileInformation(entry.Name, info)) {
                Examine(prefix, entry.Name, info, folder.get());
            }
            if (progress_ != nullptr) {
                progress_->Examined.fetch_add(1, std::memory_order_relaxed);
            }
        }
        // The folder pass, over the same enumeration.
        constexpr std::uint32_t leftOut = os::faHidden | os::faSysFile | os::faVolumeID;
        for (std::size_t i = 0; i < entries_.Count(); ++i) {
            const os::TFolderEntry entry = entries_[i];
            if ((entry.Attributes & leftOut) == 0 && (entry.Attributes & os::faDirectory) != 0 &&
                !IsDotOrDotDot(entry.Name)) {
                subfolders.emplace_back(entry.Name);
            }
        }
    } // the folder is closed before its subfolders are opened, so depth costs no handles
    for (const std::string& name : subfolders) {
        if (Cancelled()) {
            return;
        }
        Search(prefix + name + '/');
    }
}

void TStaleFileScan::ExamineFile(const std::string& path) {
    os::TFileInformation info;
    if (!fileSystem_.FileInformation(path, info)) {
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view whole(path);
    Examine(whole.substr(0, nameStart), whole.substr(nameStart), info, nullptr);
}

void TStaleFileScan::Examine(std::string_view prefix, std::string_view name,
                             const os::TFileInformation& info, os::IFolder* folder) {
    const vcl::TDayNumber lastAccess = UtcDay(info.LastAccessSeconds);
    // Today is read for every file, so a scan across midnight tests later files against
    // the new date.
    const vcl::TDayNumber today = Today();
    if (!(static_cast<long double>(today) - days_ > static_cast<long double>(lastAccess))) {
        return;
    }
    // How the data is held costs a look at the extents: only listed files pay for it.
    const bool compressed =
        folder != nullptr
            ? folder->HeldCompressed(name, info)
            : fileSystem_.HeldCompressed(std::string(prefix) + std::string(name), info);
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
