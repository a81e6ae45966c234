#include "platform/rtl/RegistryFile.h"

#include "platform/os/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

QString SysError(const char* what, int err) {
    return QString("%1: %2").arg(QString::fromLatin1(what),
                                 QString::fromLocal8Bit(std::strerror(err)));
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// mkdir -p with private permissions for what it makes.
bool MakeFolders(const std::string& dir) {
    if (dir.empty()) {
        return true;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const size_t cut = dir.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolders(dir.substr(0, cut))) {
        return false;
    }
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 ? "/" : path.substr(0, cut);
}

// Opens the lock file beside the store and waits for the exclusive lock on it; the lock
// lasts as long as the descriptor. Empty, with the reason, when it cannot be had.
os::TUniqueFd LockExclusive(const std::string& lockPath, QString& error) {
    os::TUniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        error = SysError("cannot open the lock file", errno);
        return lock;
    }
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = SysError("cannot lock", errno);
            return os::TUniqueFd();
        }
    }
    return lock;
}

// Replaces the file at `path` with `bytes`: written to a temporary file in the same
// folder, flushed, then renamed over it, so a reader sees the old file or the new one
// whole. `mode`: the permissions to keep, when there was a file. Needs the lock.
bool ReplaceAtomically(const std::string& path, const std::string& folder, const QByteArray& bytes,
                       std::optional<mode_t> mode, QString& error) {
    // A fresh name made exclusively: whatever sits at another name (a link to some other
    // file) is never written through.
    std::string temp = path + ".tmp-XXXXXX";
    {
        os::TUniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
        if (!out) {
            error = SysError("cannot write", errno);
            return false;
        }
        if (mode) {
            ::fchmod(out.Get(), *mode & 07777);
        }
        if (!WriteAll(out.Get(), bytes) || ::fsync(out.Get()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            error = SysError("cannot write", err);
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = SysError("cannot replace the file", err);
        return false;
    }
    // Make the rename itself durable.
    os::TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        ::fsync(dir.Get());
    }
    return true;
}

// Where the store's data lives: the path itself or, when a symbolic link sits there, the
// file the link names in the end, followed link by link (a relative link from its own
// folder). Writes replace that file beside it, so the link stays a link. nullopt, with
// the reason, when the links cannot be followed.
std::optional<std::string> DataPath(const std::string& path, QString& error) {
    std::string at = path;
    // As many links as the kernel follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return at; // nothing there yet: a first write makes the file here
            }
            error = SysError("cannot look at the file", errno);
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            return at;
        }
        std::string target(static_cast<size_t>(std::max<off_t>(st.st_size, PATH_MAX)) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            error = SysError("cannot read the link", n < 0 ? errno : ENAMETOOLONG);
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(n));
        at = target.front() == '/' ? target : FolderOf(at) + "/" + target;
    }
    error = SysError("cannot follow the link", ELOOP);
    return std::nullopt;
}

// Whether a file reached through a link may be replaced by us: its folder takes a new
// file and the file itself, if there, is ours to write. A link to a place we may not write
// is read-only, as a file its owner may not write is.
bool MayReplace(const std::string& file) {
    if (::faccessat(AT_FDCWD, FolderOf(file).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return false;
    }
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

// "YYYYMMDD-HHMMSS" of the local time now.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

TRegistryFile::TLoad TRegistryFile::Load() const {
    TLoad load;
    // Non-blocking, so that a named pipe in the file's place does not hold the open.
    os::TUniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        if (errno != ENOENT) {
            load.State = TState::Unreadable;
            load.Error = SysError("cannot open", errno);
        }
        return load;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        load.State = TState::Unreadable;
        load.Error = "not a regular file";
        return load;
    }
    load.Frozen = (st.st_mode & S_IWUSR) == 0;
    struct stat link {};
    if (!load.Frozen && ::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        QString why;
        const std::optional<std::string> data = DataPath(path_, why);
        load.Frozen = !data || !MayReplace(*data);
    }
    if (st.st_size > kMaxFileSize) {
        load.State = TState::Corrupt;
        load.Error = "file too large";
        return load;
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            load.State = TState::Unreadable;
            load.Error = SysError("cannot read", errno);
            return load;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buf, n);
        if (bytes.size() > kMaxFileSize) {
            load.State = TState::Corrupt;
            load.Error = "file too large";
            return load;
        }
    }
    std::optional<TRegistryData> data = TRegistryData::FromText(bytes, &load.Error);
    if (!data) {
        load.State = TState::Corrupt;
        return load;
    }
    load.Data = std::move(*data);
    return load;
}

std::optional<TRegistryData>
TRegistryFile::Update(const std::function<bool(TRegistryData&)>& change, QString* error) const {
    auto fail = [&](const QString& why) -> std::optional<TRegistryData> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    const std::string folder = FolderOf(path_);
    if (!MakeFolders(folder)) {
        return fail(SysError("cannot make the folder", errno));
    }
    QString why;
    const os::TUniqueFd lock = LockExclusive(path_ + ".lock", why);
    if (!lock) {
        return fail(why);
    }
    // Under the lock: nobody else replaces the file until we are done.
    TLoad load = Load();
    if (load.State != TState::Ok) {
        return fail("the store is left untouched: " + load.Error);
    }
    const QByteArray before = load.Data.ToText();
    if (!change(load.Data)) {
        return fail("invalid key or value name");
    }
    const QByteArray after = load.Data.ToText();
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (after == before && exists) {
        return std::move(load.Data);
    }
    if (exists && load.Frozen) {
        return fail("the settings file is read-only");
    }
    const std::optional<std::string> data = DataPath(path_, why);
    if (!data) {
        return fail(why);
    }
    if (!ReplaceAtomically(*data, FolderOf(*data), after,
                           exists ? std::optional<mode_t>(st.st_mode) : std::nullopt, why)) {
        return fail(why);
    }
    return std::move(load.Data);
}

std::string TRegistryFile::SetAsideIfCorrupt(QString* error) const {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        return {}; // no file: nothing to set aside
    }
    QString why;
    const os::TUniqueFd lock = LockExclusive(path_ + ".lock", why);
    if (!lock) {
        if (error != nullptr) {
            *error = why;
        }
        return {};
    }
    const TLoad load = Load();
    if (load.State != TState::Corrupt || load.Frozen) {
        return {};
    }
    // Through a link, the file it names is set aside and the link stays.
    const std::optional<std::string> data = DataPath(path_, why);
    if (!data) {
        if (error != nullptr) {
            *error = why;
        }
        return {};
    }
    const std::string base = *data + ".damaged-" + Stamp();
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // Never over an earlier one.
        if (::renameat2(AT_FDCWD, data->c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (error != nullptr) {
        *error = SysError("cannot rename the damaged file", errno);
    }
    return {};
}

} // namespace vcl
