/*
 * Keeps, between passes, the stamps of files the file system declined to compress, as a text file
 * with a header line and one line of five numbers per file. Load fills a map keyed by file id,
 * NoteDeclined and Forget alter it, and Save writes it back only when the changed flag they share
 * is set. A scan can wrap its sink so that files still matching their entry are shown as
 * compressed.
 */
#include "app/survey/CompressionRecord.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

constexpr const char* kHeader = "dormavik-declined 1";

// Creates every missing folder of `path`; the last, the record's own, for the user alone.
bool MakeFolders(const std::string& path) {
    // Permissions are set only when the folder was just created, so an existing one keeps its own
    // mode. The result rests on the folder being there at the end, whichever way it came about.
    std::error_code error;
    if (std::filesystem::create_directories(path, error)) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return std::filesystem::is_directory(path, error);
}

// Unset, empty and relative values all give an empty string, which sends the caller to its next
// choice.
std::string Absolute(const char* value) {
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

std::string TCompressionRecord::DefaultFile() {
    std::string state = Absolute(std::getenv("XDG_STATE_HOME"));
    if (state.empty()) {
        const std::string home = Absolute(std::getenv("HOME"));
        if (home.empty()) {
            return {};
        }
        state = home + "/.local/state";
    }
    return state + "/Tarnwell/Dormavik/declined";
}

TCompressionRecord TCompressionRecord::Load(const std::string& file) {
    TCompressionRecord record;
    record.file_ = file;
    std::ifstream in(file);
    std::string line;
    // A missing file leaves the flag false, so a pass that learns nothing creates no file.
    if (!std::getline(in, line) || line != kHeader) {
        // Missing, of another version or not ours: start afresh (Save replaces it).
        record.changed_ = in.is_open();
        return record;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        os::TFileStamp s;
        std::string rest;
        // Exactly five numbers are accepted: "1 2 3 4 5" is kept, while "1 2 3 4" and "1 2 3 4 5
        // 6" are dropped.
        if (fields >> s.Id.Device >> s.Id.Inode >> s.Size >> s.ModifiedNs >> s.ChangedNs &&
            !(fields >> rest)) {
            record.entries_[s.Id] = s;
        } else {
            record.changed_ = true; // a damaged line goes with the next save
        }
    }
    return record;
}

bool TCompressionRecord::Declined(const os::TFileStamp& stamp) const {
    const auto found = entries_.find(stamp.Id);
    return found != entries_.end() && found->second == stamp;
}

void TCompressionRecord::NoteDeclined(const os::TFileStamp& stamp) {
    os::TFileStamp& entry = entries_[stamp.Id];
    if (!(entry == stamp)) {
        entry = stamp;
        changed_ = true;
    }
}

void TCompressionRecord::Forget(const os::TFileId& id) {
    // The erase stands first because a flag already true would otherwise short-circuit it and
    // leave the entry in place.
    changed_ = entries_.erase(id) != 0 || changed_;
}

bool TCompressionRecord::Save() {
    if (!changed_ || file_.empty()) {
        return true;
    }
    const std::size_t slash = file_.rfind('/');
    if (slash == std::string::npos || !MakeFolders(file_.substr(0, slash))) {
        return false;
    }
    // A name of its own, so that two programs saving at once never write one file.
    const std::string temporary = file_ + ".new." + std::to_string(std::random_device()());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kHeader << '\n';
        for (const auto& [id, s] : entries_) {
            out << s.Id.Device << ' ' << s.Id.Inode << ' ' << s.Size << ' ' << s.ModifiedNs << ' '
                << s.ChangedNs << '\n';
        }
        // Flushing brings buffered write errors out before the stream is tested, so a partly
        // written file never replaces the old record.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file_, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    changed_ = false;
    return true;
}

std::function<void(const TFileFacts&)> ShowingDeclined(std::function<void(const TFileFacts&)> sink,
                                                       const TCompressionRecord& record,
                                                       os::ICompressionTarget& target) {
    // Size is read once, when wrapping; the returned function holds references, so the record and
    // target must outlive it.
    if (record.Size() == 0) {
        return sink;
    }
    return [sink = std::move(sink), &record, &target](const TFileFacts& facts) {
        if (facts.Compressed || !record.Knows(facts.Id)) {
            sink(facts);
            return;
        }
        std::string path(facts.Path);
        path.append(facts.Name);
        os::TFileStamp stamp;
        TFileFacts shown = facts;
        shown.Compressed =
            target.Check(path, &facts.Id, os::TRewriteKind::rkCompress, stamp).Ok() &&
            record.Declined(stamp);
        sink(shown);
    };
}
