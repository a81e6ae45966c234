// The registry class: typed per-user values under key paths. The key path rules and the
// values' layout are shared (Registry.cpp); each platform keeps its own store.
//
// On Linux the store of HKEY_CURRENT_USER is one text file in the registry export
// format, $XDG_CONFIG_HOME/<folder>/registry.reg (XDG_CONFIG_HOME defaults to
// ~/.config), shared by every instance of the program. OpenKey reads the file afresh;
// each Write... rewrites it at once, atomically and under a lock, so a crash or a second
// instance never leaves it half-written or loses another instance's keys. A file that
// cannot be read or parsed is never overwritten: keys in it cannot be opened (so reads
// fail) and writes raise, until it is set aside (SetAsideDamagedFile), repaired or
// removed. A file without write permission for its owner is never replaced.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/RegistryFile.h"

#include <QString>
#include <cstdint>
#include <string>

namespace vcl {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    // folder: the store's folder below the config folder, e.g. "Maker/Program"; empty
    // takes DefaultFolder() each time a key is opened.
    explicit TRegistry(QString folder = {});
    ~TRegistry() override;

    // The folder a TRegistry without its own uses: the one set, else the application's
    // organization and name ("Org/App", or "App" without an organization).
    static QString DefaultFolder();
    static void SetDefaultFolder(const QString& folder);

    HKEY RootKey() const noexcept { return rootKey_; }
    // Another root closes the open key. Only HKEY_CURRENT_USER has a store here; keys
    // under the other roots cannot be opened.
    void SetRootKey(HKEY value);

    // Opens a key: one that begins with a backslash from the root (the backslash
    // dropped), any other relative to the open key if there is one. A missing key is
    // made when CanCreate. True on success; on failure the previous state stays.
    bool OpenKey(const QString& Key, bool CanCreate);
    // Closes the open key, if any (everything written is already stored).
    void CloseKey();
    bool HasCurrentKey() const noexcept { return open_; }
    // The open key below the root, without a leading backslash ("" is the root itself).
    const QString& CurrentPath() const noexcept { return currentPath_; }

    // Whether the key exists now (same path rule as OpenKey); reads the store afresh.
    bool KeyExists(const QString& Key) const;
    // Deletes the key with everything below it; closes the open key if it was inside.
    bool DeleteKey(const QString& Key);

    // About the open key, as read when it was opened or last written.
    bool ValueExists(const QString& Name) const;
    // The 4-byte REG_DWORD value as a signed 32-bit integer. Raises ERegistryException
    // when no key is open, the value is missing, is not a REG_DWORD or not 4 bytes long.
    int ReadInteger(const QString& Name) const;
    // ReadInteger(Name) != 0, raising in the same cases.
    bool ReadBool(const QString& Name) const;
    // A REG_SZ or REG_EXPAND_SZ value; raises like ReadInteger.
    QString ReadString(const QString& Name) const;

    // Store a REG_DWORD (1 or 0 for a Boolean) or a REG_SZ in the open key. Raise
    // ERegistryException when no key is open or the store fails.
    void WriteInteger(const QString& Name, int Value);
    void WriteBool(const QString& Name, bool Value);
    void WriteString(const QString& Name, const QString& Value);
    bool DeleteValue(const QString& Name);

    // The store's file for the current settings of folder and environment.
    std::string FileName() const;
    // A store file that is damaged (not a store, or far too large) and not read-only is
    // renamed beside itself with the date and time, so that a fresh one starts with the
    // next write. The name it has now, or empty when nothing was set aside.
    std::string SetAsideDamagedFile() const;

private:
    // The platform's store: the open key's value, raising ERegistryException when no key is
    // open or it has no such value; and the value written to the open key, raising when no
    // key is open or the store fails.
    TRegValue Value(const QString& Name) const;
    void Write(const TRegValue& value);
    // Full path ("HKEY_CURRENT_USER\...") of Key by the OpenKey rule, or empty if invalid.
    QString Resolve(const QString& Key) const;
    // The part of a full path below its root ("" for the root itself).
    static QString BelowRoot(const QString& full);
    // Whether path is key itself or a key below it.
    static bool InsideKey(const QString& path, const QString& key);

    QString folder_;
    HKEY rootKey_ = HKEY_CURRENT_USER;
    bool open_ = false;
    QString currentPath_;
    QString currentFull_;
    std::string currentFile_; // the file the open key was read from
    TRegistryData data_;
};

} // namespace vcl
