// The registry store's contents: typed values under key paths, in memory, and their
// registry export text format (the file's text, written and parsed here).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vcl {

using TRegDataType = std::uint32_t;
enum : TRegDataType {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// One named value: its type and its bytes as the registry keeps them (a DWORD is four
// bytes, little-endian; a REG_SZ is UTF-16LE with its terminating zero).
struct TRegValue {
    QString Name; // empty: the key's default value
    TRegDataType Type = REG_NONE;
    QByteArray Data;

    static TRegValue Dword(const QString& name, std::uint32_t v);
    static TRegValue String(const QString& name, const QString& text);
};

// Keys and values in memory. Key paths are full ("HKEY_CURRENT_USER\Software\X");
// key and value names compare case-insensitively, and keep the case they were made with.
// A key's parents always exist; a root key always exists.
class TRegistryData {
public:
    // "HKEY_CURRENT_USER" and the other root names, or empty for an unknown root.
    static QString CanonicalRoot(const QString& name);
    // True when every name of the path is one a key can have (not empty, no control
    // characters, at most 255 characters) and the path starts with a root name.
    static bool ValidKeyPath(const QString& path);
    static bool ValidValueName(const QString& name);

    bool KeyExists(const QString& path) const;
    // Makes the key and its missing parents; false when the path is not valid.
    bool CreateKey(const QString& path);
    // Removes the key with everything below it; false when it did not exist.
    bool DeleteKey(const QString& path);
    QStringList SubKeyNames(const QString& path) const;

    const TRegValue* FindValue(const QString& path, const QString& name) const;
    // Sets a value of an existing key; false when the key is missing or the name invalid.
    bool SetValue(const QString& path, const TRegValue& value);
    bool DeleteValue(const QString& path, const QString& name);

    // The export text; values keep their types and order. Only the keys that say
    // something are written: those with values and those without subkeys (a key's parents
    // exist with it), so the text grows with the data, not with the depth of the keys.
    QByteArray ToText() const;
    // Parses the export text; nullopt and the reason when it is not one. Linear in the
    // size of the text, however deep its keys.
    static std::optional<TRegistryData> FromText(const QByteArray& text, QString* error);

private:
    using TIndex = std::size_t;
    static constexpr TIndex kNone = static_cast<TIndex>(-1);
    // One key of the tree; keys live in one vector and refer to each other by index, so
    // no operation recurses however deep the keys go.
    struct TKey {
        QString Name; // as it was made; a root key's canonical name
        TIndex Parent = kNone;
        bool Listed = false; // a root key: written once it has held a value
        std::vector<TRegValue> Values;
        std::unordered_map<QString, std::size_t> ValueIndex; // case-folded name -> place in Values
        std::map<QString, TIndex> Children;                  // by case-folded name
    };
    TIndex Find(const QString& path) const;
    // The key of the path, made with its parents when missing; kNone for an invalid path.
    TIndex Make(const QString& path);
    TIndex Root(const QString& name);
    void Put(TIndex key, const TRegValue& value);
    std::vector<TKey> keys_;
    std::map<QString, TIndex> roots_; // by case-folded canonical name
};

} // namespace vcl
