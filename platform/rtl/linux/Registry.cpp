#include "platform/rtl/Registry.h"

#include <QCoreApplication>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

QString& DefaultFolderSetting() {
    static QString folder;
    return folder;
}

QString RootName(HKEY root) {
    // Only the current user's keys have a store on this system.
    return root == HKEY_CURRENT_USER ? QString("HKEY_CURRENT_USER") : QString();
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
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
        if (part != "." && part != "..") {
            kept << part;
        }
    }
    return kept.join('/').toStdString();
}

} // namespace

TRegistry::TRegistry(QString folder) : folder_(std::move(folder)) {}

TRegistry::~TRegistry() {
    CloseKey();
}

QString TRegistry::DefaultFolder() {
    if (!DefaultFolderSetting().isEmpty()) {
        return DefaultFolderSetting();
    }
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    return org.isEmpty() ? app : org + '/' + app;
}

void TRegistry::SetDefaultFolder(const QString& folder) {
    DefaultFolderSetting() = folder;
}

void TRegistry::SetRootKey(HKEY value) {
    if (value != rootKey_) {
        CloseKey();
        rootKey_ = value;
    }
}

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

QString TRegistry::Resolve(const QString& Key) const {
    const QString root = RootName(rootKey_);
    if (root.isEmpty()) {
        return {};
    }
    QString key = Key;
    const bool fromRoot = key.startsWith('\\');
    if (fromRoot) {
        key.remove(0, 1);
    }
    if (key.endsWith('\\')) {
        key.chop(1);
    }
    const QString base = (!fromRoot && open_) ? currentPath_ : QString();
    const QString path = base.isEmpty() ? key : (key.isEmpty() ? base : base + '\\' + key);
    const QString full = path.isEmpty() ? root : root + '\\' + path;
    return TRegistryData::ValidKeyPath(full) ? full : QString();
}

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
        std::optional<TRegistryData> written =
            file.Update([&](TRegistryData& d) { return d.CreateKey(full); }, nullptr);
        if (!written) {
            return false;
        }
        load.Data = std::move(*written);
    }
    open_ = true;
    const qsizetype cut = full.indexOf('\\');
    currentPath_ = cut < 0 ? QString() : full.mid(cut + 1);
    currentFull_ = full;
    currentFile_ = fileName;
    data_ = std::move(load.Data);
    return true;
}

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
    if (open_ && (currentFull_.compare(full, Qt::CaseInsensitive) == 0 ||
                  currentFull_.startsWith(full + '\\', Qt::CaseInsensitive))) {
        CloseKey();
    } else if (open_ && currentFile_ == fileName) {
        data_ = std::move(*written);
    }
    return true;
}

const TRegValue& TRegistry::Value(const QString& Name) const {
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

int TRegistry::ReadInteger(const QString& Name) const {
    const TRegValue& v = Value(Name);
    if (v.Type != REG_DWORD) {
        throw ERegistryException(QString("Invalid data type for '%1'").arg(Name));
    }
    if (v.Data.size() != 4) {
        throw ERegistryException(QString("Invalid data size for '%1'").arg(Name));
    }
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) {
        u = (u << 8) | static_cast<unsigned char>(v.Data[i]);
    }
    return static_cast<int>(u);
}

bool TRegistry::ReadBool(const QString& Name) const {
    return ReadInteger(Name) != 0;
}

QString TRegistry::ReadString(const QString& Name) const {
    const TRegValue& v = Value(Name);
    if (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ) {
        throw ERegistryException(QString("Invalid data type for '%1'").arg(Name));
    }
    QString s;
    for (qsizetype i = 0; i + 1 < v.Data.size(); i += 2) {
        const auto u = static_cast<char16_t>(static_cast<unsigned char>(v.Data[i]) |
                                             (static_cast<unsigned char>(v.Data[i + 1]) << 8));
        if (u == 0) {
            break;
        }
        s += QChar(u);
    }
    return s;
}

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
                    return d.CreateKey(currentFull_) && d.SetValue(currentFull_, value);
                },
                &error);
    if (!written) {
        throw ERegistryException(QString("Failed to set data for '%1': %2").arg(value.Name, error));
    }
    data_ = std::move(*written);
}

void TRegistry::WriteInteger(const QString& Name, int Value) {
    Write(TRegValue::Dword(Name, static_cast<std::uint32_t>(Value)));
}

void TRegistry::WriteBool(const QString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
    Write(TRegValue::String(Name, Value));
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
