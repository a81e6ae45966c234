// The registry class on Windows: the system's own registry. Every call opens the key it
// needs and closes it again, so nothing is held between calls and what another program
// writes is seen at once.
#include "platform/rtl/Registry.h"

#include <vector>

// After the class's header: the system's REG_ and HKEY_ macros would replace its names.
#include <windows.h>

namespace {
// Outside the namespace, where HKEY is the system's handle type and not the class's number.
const ::HKEY kUserRoot = HKEY_CURRENT_USER;
} // namespace

namespace vcl {

namespace {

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

std::string TRegistry::FileName() const {
    return {};
}

std::string TRegistry::SetAsideDamagedFile() const {
    return {};
}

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
    if (open_ && InsideKey(currentFull_, full)) {
        CloseKey();
    }
    return true;
}

bool TRegistry::ValueExists(const QString& Name) const {
    return open_ && QueryValue(currentPath_, Name).Status == ERROR_SUCCESS;
}

TRegValue TRegistry::Value(const QString& Name) const {
    if (!open_) {
        throw ERegistryException(QString("Failed to get data for '%1': no key is open").arg(Name));
    }
    const ReadValue v = QueryValue(currentPath_, Name);
    if (v.Status != ERROR_SUCCESS) {
        throw ERegistryException(
            QString("Failed to get data for '%1': %2").arg(Name, SystemMessage(v.Status)));
    }
    return {Name, static_cast<TRegDataType>(v.Type),
            QByteArray(reinterpret_cast<const char*>(v.Data.data()),
                       static_cast<qsizetype>(v.Data.size()))};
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

bool TRegistry::DeleteValue(const QString& Name) {
    if (!open_) {
        return false;
    }
    OpenedKey key;
    return key.Open(currentPath_, KEY_SET_VALUE) == ERROR_SUCCESS &&
           RegDeleteValueW(key.Get(), Wide(Name)) == ERROR_SUCCESS;
}

} // namespace vcl
