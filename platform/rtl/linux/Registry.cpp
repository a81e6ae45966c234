// The registry's store on Linux: one file in the registry export format (Registry.h).
#include "platform/rtl/Registry.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

// HOME wins only when it is an absolute path; otherwise the user's password entry is asked under
// the same condition. Empty when neither gives one.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to report, hence the fixed size then.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null. pw_dir points
    // into buf, so the return has to copy it.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// The folder below the config folder, with no way out of it.
std::string SafeFolder(const QString& folder) {
    QStringList kept;
    for (const QString& part : folder.split('/', Qt::SkipEmptyParts)) {
        // Dot parts are dropped, not resolved: "/a/../b//c" gives "a/b/c".
        if (part != "." && part != "..") {
            kept << part;
        }
    }
    return kept.join('/').toStdString();
}

} // namespace

// Worked out anew from the environment and folder_ at each call. Empty means there is no place for
// a store, which callers must test before using the path.
std::string TRegistry::FileName() const {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) {
            return {};
        }
        config = home + "/.config";
    }
    const std::string folder = SafeFolder(folder_.isEmpty() ? DefaultFolder() : folder_);
    if (folder.empty()) {
        return {};
    }
    return config + '/' + folder + "/registry.reg";
}

std::string TRegistry::SetAsideDamagedFile() const {
    const std::string fileName = FileName();
    return fileName.empty() ? std::string() : TRegistryFile(fileName).SetAsideIfCorrupt();
}

// The members change only after every step has succeeded, so a failed call leaves the key opened
// before it as it was.
bool TRegistry::OpenKey(const QString& Key, bool CanCreate) {
    const QString full = Resolve(Key);
    const std::string fileName = FileName();
    if (full.isEmpty() || fileName.empty()) {
        return false;
    }
    const TRegistryFile file(fileName);
    TRegistryFile::TLoad load = file.Load();
    if (load.State != TRegistryFile::TState::Ok) {
        return false;
    }
    if (!load.Data.KeyExists(full)) {
        if (!CanCreate) {
            return false;
        }
        // Update loads the file again under its lock, so what it returns may hold newer changes
        // than the load above and takes its place.
        std::optional<TRegistryData> written =
            file.Update([&](TRegistryData& d) { return d.CreateKey(full); }, nullptr);
        if (!written) {
            return false;
        }
        load.Data = std::move(*written);
    }
    open_ = true;
    currentPath_ = BelowRoot(full);
    currentFull_ = full;
    // Write and DeleteValue use this path, not FileName(), so they stay with the file the key was
    // opened in.
    currentFile_ = fileName;
    data_ = std::move(load.Data);
    return true;
}

// Nothing needs flushing here: Write and DeleteValue have already put their changes in the file.
void TRegistry::CloseKey() {
    open_ = false;
    currentPath_.clear();
    currentFull_.clear();
    currentFile_.clear();
    data_ = TRegistryData();
}

bool TRegistry::KeyExists(const QString& Key) const {
    const QString full = Resolve(Key);
    const std::string fileName = FileName();
    if (full.isEmpty() || fileName.empty()) {
        return false;
    }
    const TRegistryFile::TLoad load = TRegistryFile(fileName).Load();
    return load.State == TRegistryFile::TState::Ok && load.Data.KeyExists(full);
}

bool TRegistry::DeleteKey(const QString& Key) {
    const QString full = Resolve(Key);
    const std::string fileName = FileName();
    if (full.isEmpty() || fileName.empty()) {
        return false;
    }
    std::optional<TRegistryData> written = TRegistryFile(fileName).Update(
        [&](TRegistryData& d) { return d.DeleteKey(full); }, nullptr);
    if (!written) {
        return false;
    }
    if (open_ && InsideKey(currentFull_, full)) {
        CloseKey();
    } else if (open_ && currentFile_ == fileName) {
        data_ = std::move(*written);
    }
    return true;
}

// Reads the copy in memory, taken at OpenKey and renewed by this object's own successful changes;
// what another instance writes in between does not show.
TRegValue TRegistry::Value(const QString& Name) const {
    if (!open_) {
        throw ERegistryException(QString("Failed to get data for '%1': no key is open").arg(Name));
    }
    const TRegValue* v = data_.FindValue(currentFull_, Name);
    if (v == nullptr) {
        throw ERegistryException(QString("Failed to get data for '%1'").arg(Name));
    }
    return *v;
}

bool TRegistry::ValueExists(const QString& Name) const {
    return open_ && data_.FindValue(currentFull_, Name) != nullptr;
}

// The change is applied to the file's present contents under the lock, not to data_, so values
// written by other instances survive. On failure data_ keeps its old state.
void TRegistry::Write(const TRegValue& value) {
    if (!open_) {
        throw ERegistryException(
            QString("Failed to set data for '%1': no key is open").arg(value.Name));
    }
    QString error;
    // The key is made again should another instance have deleted it meanwhile.
    std::optional<TRegistryData> written =
        TRegistryFile(currentFile_)
            .Update(
                [&](TRegistryData& d) {
                    // False from either call makes Update give up before anything is written.
                    return d.CreateKey(currentFull_) && d.SetValue(currentFull_, value);
                },
                &error);
    if (!written) {
        throw ERegistryException(QString("Failed to set data for '%1': %2").arg(value.Name, error));
    }
    data_ = std::move(*written);
}

bool TRegistry::DeleteValue(const QString& Name) {
    if (!open_) {
        return false;
    }
    std::optional<TRegistryData> written =
        TRegistryFile(currentFile_)
            .Update([&](TRegistryData& d) { return d.DeleteValue(currentFull_, Name); }, nullptr);
    if (!written) {
        return false;
    }
    data_ = std::move(*written);
    return true;
}

} // namespace vcl
