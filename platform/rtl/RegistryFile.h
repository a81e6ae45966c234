// The registry store on Linux: one human-readable file in the export text format
// (RegistryData), read whole and rewritten atomically under a lock.
#pragma once

#include "platform/rtl/RegistryData.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace vcl {

// The store's file and its lock file beside it.
class TRegistryFile {
public:
    enum class TState {
        Ok,         // read and parsed (a missing file reads as an empty store)
        Unreadable, // exists but cannot be read
        Corrupt,    // read, but not a store; left exactly as it is
    };
    struct TLoad {
        TState State = TState::Ok;
        TRegistryData Data;
        QString Error;
        // The file has no write permission for its owner: the user froze it, and it is
        // never replaced or moved. The same for a symbolic link to a file we may not
        // replace (its folder or the file not writable for us).
        bool Frozen = false;
    };
    // Larger than any settings file this program writes: such a file counts as corrupt.
    static constexpr long long kMaxFileSize = 64LL * 1024 * 1024;

    explicit TRegistryFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const noexcept { return path_; }

    // Reads the file as it is now. Needs no lock: the file is only ever replaced whole.
    // Only a regular file is read (a named pipe or a device in its place is unreadable,
    // and opening it does not wait).
    TLoad Load() const;

    // The path may be a symbolic link: reads follow it, and writes and the setting aside
    // below act on the file it names in the end, beside that file, so the link stays.

    // A corrupt file that is not frozen is renamed beside itself with the local date and
    // time, "registry.reg.damaged-YYYYMMDD-HHMMSS", under the lock, so that the next write
    // starts a fresh file; it is never deleted or overwritten. Returns the new name, or
    // empty when nothing was moved (error says why when it could not be).
    std::string SetAsideIfCorrupt(QString* error = nullptr) const;

    // Read-modify-write under an exclusive lock shared with every other process that uses
    // the file: reads it afresh, applies change, and replaces the file atomically (a
    // temporary file of a fresh name made in the same folder, flushed, then renamed over
    // it). A file that cannot be read, is corrupt or frozen is never overwritten: nothing
    // is written and the update fails. Makes the folder when missing. Returns the data as
    // written, or nullopt with the reason.
    std::optional<TRegistryData> Update(const std::function<bool(TRegistryData&)>& change,
                                        QString* error) const;

private:
    std::string path_;
};

} // namespace vcl
