// The registry class on Windows: the system's own registry. Every call opens the key it
// needs and closes it again, so nothing is held between calls and what another program
// writes is seen at once.
#include "platform/rtl/Registry.h"

#include <QCoreApplication>
#include <vector>

// After the class's header: the system's REG_ and HKEY_ macros would replace its names.
#include <windows.h>

namespace {
// Outside the namespace, where HKEY is the system's handle type and not the class's number.
const ::HKEY kUserRoot = HKEY_CURRENT_USER;
} // namespace

namespace vcl {

namespace {

QString& DefaultFolderSetting() {
    static QString folder;
    return folder;
}

constexpr vcl::HKEY kCurrentUser = 0x80000001u;
// The keys are the program's own: nothing is read or written under any other root, as on
// Linux, so both builds answer alike.
constexpr const char16_t* kRootName = u"HKEY_CURRENT_USER";

const wchar_t* Wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString SystemMessage(LSTATUS status) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length))
                              : QString("error %1").arg(status);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    return text.trimmed();
}

// An open key of the current user's registry, closed when it goes.
class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    // A key below HKEY_CURRENT_USER ("" is the root itself).
    LSTATUS Open(const QString& path, REGSAM access) {
        return RegOpenKeyExW(kUserRoot, Wide(path), 0, access, &key_);
    }
    LSTATUS Create(const QString& path) {
        return RegCreateKeyExW(kUserRoot, Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    ::HKEY Get() const noexcept { return key_; }

private:
    ::HKEY key_ = nullptr;
};

// A value's type and bytes, or the status of the failed read.
struct ReadValue {
    LSTATUS Status = ERROR_SUCCESS;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

ReadValue QueryValue(const QString& keyPath, const QString& name) {
    ReadValue result;
    OpenedKey key;
    result.Status = key.Open(keyPath, KEY_QUERY_VALUE);
    if (result.Status != ERROR_SUCCESS) {
        return result;
    }
    // The value may grow between asking its size and reading it: ask again then.
    for (;;) {
        DWORD size = 0;
        result.Status =
            RegQueryValueExW(key.Get(), Wide(name), nullptr, &result.Type, nullptr, &size);
        if (result.Status != ERROR_SUCCESS) {
            return result;
        }
        result.Data.resize(size);
        result.Status = RegQueryValueExW(key.Get(), Wide(name), nullptr, &result.Type,
                                         result.Data.data(), &size);
        if (result.Status == ERROR_MORE_DATA) {
            continue;
        }
        result.Data.resize(size);
        return result;
    }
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
    return {};
}

std::string TRegistry::SetAsideDamagedFile() const {
    return {};
}

QString TRegistry::Resolve(const QString& Key) const {
    if (rootKey_ != kCurrentUser) {
        return {};
    }
    const QString root = QString::fromUtf16(kRootName);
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

namespace {

// The part of a full path below the root.
QString BelowRoot(const QString& full) {
    const qsizetype cut = full.indexOf('\\');
    return cut < 0 ? QString() : full.mid(cut + 1);
}

} // namespace

bool TRegistry::OpenKey(const QString& Key, bool CanCreate) {
    const QString full = Resolve(Key);
    if (full.isEmpty()) {
        return false;
    }
    const QString path = BelowRoot(full);
    OpenedKey key;
    const LSTATUS status = CanCreate ? key.Create(path) : key.Open(path, KEY_READ);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    open_ = true;
    currentPath_ = path;
    currentFull_ = full;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    currentPath_.clear();
    currentFull_.clear();
}

bool TRegistry::KeyExists(const QString& Key) const {
    const QString full = Resolve(Key);
    if (full.isEmpty()) {
        return false;
    }
    OpenedKey key;
    return key.Open(BelowRoot(full), KEY_READ) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const QString& Key) {
    const QString full = Resolve(Key);
    const QString path = full.isEmpty() ? QString() : BelowRoot(full);
    // The root itself is never deleted.
    if (path.isEmpty()) {
        return false;
    }
    // With a subkey named, the key goes with everything below it.
    if (RegDeleteTreeW(kUserRoot, Wide(path)) != ERROR_SUCCESS) {
        return false;
    }
    if (open_ && (currentFull_.compare(full, Qt::CaseInsensitive) == 0 ||
                  currentFull_.startsWith(full + '\\', Qt::CaseInsensitive))) {
        CloseKey();
    }
    return true;
}

bool TRegistry::ValueExists(const QString& Name) const {
    return open_ && QueryValue(currentPath_, Name).Status == ERROR_SUCCESS;
}

namespace {

ReadValue ReadOrRaise(bool open, const QString& path, const QString& name) {
    if (!open) {
        throw ERegistryException(QString("Failed to get data for '%1': no key is open").arg(name));
    }
    ReadValue v = QueryValue(path, name);
    if (v.Status != ERROR_SUCCESS) {
        throw ERegistryException(
            QString("Failed to get data for '%1': %2").arg(name, SystemMessage(v.Status)));
    }
    return v;
}

} // namespace

int TRegistry::ReadInteger(const QString& Name) const {
    const ReadValue v = ReadOrRaise(open_, currentPath_, Name);
    if (v.Type != REG_DWORD) {
        throw ERegistryException(QString("Invalid data type for '%1'").arg(Name));
    }
    if (v.Data.size() != 4) {
        throw ERegistryException(QString("Invalid data size for '%1'").arg(Name));
    }
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) {
        u = (u << 8) | v.Data[static_cast<size_t>(i)];
    }
    return static_cast<int>(u);
}

bool TRegistry::ReadBool(const QString& Name) const {
    return ReadInteger(Name) != 0;
}

QString TRegistry::ReadString(const QString& Name) const {
    const ReadValue v = ReadOrRaise(open_, currentPath_, Name);
    if (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ) {
        throw ERegistryException(QString("Invalid data type for '%1'").arg(Name));
    }
    // The stored text need not end in a zero; it ends at the first one if it has one.
    QString s;
    for (size_t i = 0; i + 1 < v.Data.size(); i += 2) {
        const auto u = static_cast<char16_t>(v.Data[i] | (v.Data[i + 1] << 8));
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
    // The key is made again should another program have deleted it meanwhile.
    OpenedKey key;
    LSTATUS status = key.Create(currentPath_);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key.Get(), Wide(value.Name), 0, value.Type,
                                reinterpret_cast<const BYTE*>(value.Data.constData()),
                                static_cast<DWORD>(value.Data.size()));
    }
    if (status != ERROR_SUCCESS) {
        throw ERegistryException(
            QString("Failed to set data for '%1': %2").arg(value.Name, SystemMessage(status)));
    }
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
    OpenedKey key;
    return key.Open(currentPath_, KEY_SET_VALUE) == ERROR_SUCCESS &&
           RegDeleteValueW(key.Get(), Wide(Name)) == ERROR_SUCCESS;
}

} // namespace vcl
