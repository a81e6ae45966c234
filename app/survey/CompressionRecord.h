// What earlier passes learned and a later one must not repeat: the files whose data btrfs
// declined to compress (in whole or in part), each with the stamp its data had then. Kept
// as a small text file in the user's state folder, never on the files themselves (a mark
// would move the very change time it has to compare).
#pragma once

#include "app/survey/FileRow.h"
#include "platform/os/CompressionTarget.h"

#include <functional>
#include <map>
#include <string>

class TCompressionRecord {
public:
    // An empty record that Save keeps nowhere.
    TCompressionRecord() = default;
    // The record in `file`. A missing, unreadable or damaged file gives what could be read
    // of it (a line that does not parse is dropped), never an error: the pass starts afresh.
    static TCompressionRecord Load(const std::string& file);
    // $XDG_STATE_HOME/Tarnwell/Dormavik/declined, with ~/.local/state where XDG_STATE_HOME
    // is unset or not absolute; empty when there is no home either.
    static std::string DefaultFile();

    // Whether btrfs declined the data this stamp describes, and it has not changed since.
    bool Declined(const os::TFileStamp& stamp) const;
    // Whether anything is recorded of the file, whatever its stamp (cheap: no look at it).
    bool Knows(const os::TFileId& id) const { return entries_.count(id) != 0; }
    void NoteDeclined(const os::TFileStamp& stamp);
    void Forget(const os::TFileId& id);
    std::size_t Size() const { return entries_.size(); }

    // Writes the record when it changed: a new file beside the old one, then renamed over
    // it, so a crash leaves the old or the new. False when it could not be written.
    bool Save();

private:
    std::string file_;
    std::map<os::TFileId, os::TFileStamp> entries_;
    bool changed_ = false;
};

// A scan's sink that shows a file btrfs declined unchanged as compressed, as the Compressed
// column says: its data is held as compressed as btrfs will hold it. Only files the record
// knows are looked at (through the target's read-only check); `record` and `target` must
// outlive the sink, which runs on the scan's calling thread.
std::function<void(const TFileFacts&)> ShowingDeclined(std::function<void(const TFileFacts&)> sink,
                                                       const TCompressionRecord& record,
                                                       os::ICompressionTarget& target);
