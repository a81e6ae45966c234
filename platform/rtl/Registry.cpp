// What the registry class does alike on every platform: the folder setting, the key path
// rules and the values' byte layout. Each platform's store is in linux/Registry.cpp
// (a file) and windows/Registry.cpp (the system's registry).
#include "platform/rtl/Registry.h"

#include <QCoreApplication>

namespace vcl {

namespace {

QString& DefaultFolderSetting() {
    static QString folder;
    return folder;
}

// The keys are the program's own: only the current user's root has them, on every
// platform, so every build answers alike.
QString RootName(HKEY root) {
    return root == HKEY_CURRENT_USER ? QStringLiteral("HKEY_CURRENT_USER") : QString();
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

QString TRegistry::BelowRoot(const QString& full) {
    const qsizetype cut = full.indexOf('\\');
    return cut < 0 ? QString() : full.mid(cut + 1);
}

bool TRegistry::InsideKey(const QString& path, const QString& key) {
    return path.compare(key, Qt::CaseInsensitive) == 0 ||
           path.startsWith(key + '\\', Qt::CaseInsensitive);
}

int TRegistry::ReadInteger(const QString& Name) const {
    const TRegValue v = Value(Name);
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
    const TRegValue v = Value(Name);
    if (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ) {
        throw ERegistryException(QString("Invalid data type for '%1'").arg(Name));
    }
    // The stored text need not end in a zero; it ends at the first one if it has one.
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

void TRegistry::WriteInteger(const QString& Name, int Value) {
    Write(TRegValue::Dword(Name, static_cast<std::uint32_t>(Value)));
}

void TRegistry::WriteBool(const QString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
    Write(TRegValue::String(Name, Value));
}

} // namespace vcl
