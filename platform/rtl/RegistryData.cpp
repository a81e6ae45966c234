/*
 * Turns a tree of keys and typed values into registry export text and back, and looks up and edits
 * keys and values in between. Keys sit in one vector and name each other by index; the maps that
 * lead to them, and to the values within a key, are keyed by case-folded names. Parsing goes line
 * by line: a bracketed line makes a key through Make, and the value lines after it go into that
 * key through Put. Writing walks the same tree depth first and chooses a text form for each value
 * from its type and bytes.
 */
#include "platform/rtl/RegistryData.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace vcl {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
// Counts UTF-16 units in one name of a path, not in the whole path.
constexpr qsizetype kMaxNameLength = 255;

constexpr std::array<const char*, 5> kRoots = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG",
};

// Tab and line breaks count as control characters here, so a name or text that passes cannot split
// a line of the export text.
bool HasControl(const QString& s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Each map of keys or values is both filled and searched with folded names; skipping this on one
// side would miss entries or make doubles. "Software" and "SOFTWARE" both become "software".
QString Fold(const QString& s) {
    return s.toCaseFolded();
}

// "text" with the export format's two escapes.
QString Quoted(const QString& s) {
    QString out = "\"";
    for (QChar c : s) {
        // The backslash needs its own escape as well as the quote: a text ending in one, such as
        // C:\, would otherwise turn the closing quote into an escaped one when read back.
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted text at line[i] (which is the opening quote); i ends after the close.
bool ReadQuoted(const QString& line, qsizetype& i, QString& out) {
    out.clear();
    ++i;
    while (i < line.size()) {
        const QChar c = line[i++];
        if (c == '"') {
            return true;
        }
        if (c == '\\') {
            // An escape other than these two, or a backslash at the end of the line, fails the
            // whole text; out may then hold the part read so far.
            if (i >= line.size() || (line[i] != '\\' && line[i] != '"')) {
                return false;
            }
            out += line[i++];
        } else {
            out += c;
        }
    }
    return false;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

bool ParseHexNumber(QStringView s, std::uint32_t& v) {
    // At most eight digits, so the result fits 32 bits. On failure v may hold a partial number.
    if (s.isEmpty() || s.size() > 8) {
        return false;
    }
    v = 0;
    for (QChar c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return false;
        }
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

bool ParseHexBytes(QStringView s, QByteArray& out) {
    out.clear();
    // Blanks and tabs may stand around the commas. No text at all is valid and means a value of
    // zero bytes.
    const QString text = s.toString().remove(' ').remove('\t');
    if (text.isEmpty()) {
        return true;
    }
    for (const QString& b : text.split(',')) {
        std::uint32_t v = 0;
        // Each byte takes exactly two digits. A trailing comma leaves an empty last piece, so
        // "01,02," is refused.
        if (b.size() != 2 || !ParseHexNumber(b, v)) {
            return false;
        }
        out += static_cast<char>(v);
    }
    return true;
}

// The data after "=": a quoted text, dword:, hex: or hex(type):.
bool ParseData(QStringView s, TRegValue& v) {
    // Fills in the type and bytes; the name was set by the caller and stays. Nothing may follow
    // the closing quote, hence the check that i reached the end.
    if (s.startsWith('"')) {
        const QString line = s.toString();
        qsizetype i = 0;
        QString text;
        if (!ReadQuoted(line, i, text) || i != line.size()) {
            return false;
        }
        const TRegValue str = TRegValue::String(v.Name, text);
        v.Type = str.Type;
        v.Data = str.Data;
        return true;
    }
    if (s.startsWith(u"dword:")) {
        std::uint32_t d = 0;
        // 14 is the six characters of the prefix plus exactly eight digits, so "dword:1" is
        // refused.
        if (s.size() != 14 || !ParseHexNumber(s.mid(6), d)) {
            return false;
        }
        v.Type = REG_DWORD;
        v.Data = TRegValue::Dword(v.Name, d).Data;
        return true;
    }
    if (s.startsWith(u"hex:")) {
        v.Type = REG_BINARY;
        return ParseHexBytes(s.mid(4), v.Data);
    }
    if (s.startsWith(u"hex(")) {
        const qsizetype close = s.indexOf(u"):");
        // The type is itself hexadecimal. In "hex(2):41,00" the close is at 5, so one character
        // from position 4 gives type 2 and the bytes start at 7.
        if (close < 0 || !ParseHexNumber(s.mid(4, close - 4), v.Type)) {
            return false;
        }
        return ParseHexBytes(s.mid(close + 2), v.Data);
    }
    return false;
}

// Writes the two-digit, comma-separated form ParseHexBytes accepts: bytes 1 and 255 give "01,ff".
// The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is signed.
QString HexBytes(const QByteArray& data) {
    QStringList parts;
    for (char c : data) {
        parts << QString("%1").arg(static_cast<unsigned char>(c), 2, 16, QChar('0'));
    }
    return parts.join(',');
}

// A REG_SZ that the quoted form can carry: UTF-16LE, one terminating zero, no control
// characters (a line break would end the line).
bool Quotable(const TRegValue& v, QString& text) {
    if (v.Type != REG_SZ || v.Data.size() < 2 || v.Data.size() % 2 != 0) {
        return false;
    }
    // The terminating zero is left out of the count: "Hi" is stored in 6 bytes, so units is 2. The
    // loop still runs to i == units to check that terminator.
    const qsizetype units = v.Data.size() / 2 - 1;
    QString s(units, Qt::Uninitialized);
    for (qsizetype i = 0; i <= units; ++i) {
        const auto lo = static_cast<unsigned char>(v.Data[2 * i]);
        const auto hi = static_cast<unsigned char>(v.Data[2 * i + 1]);
        const auto u = static_cast<char16_t>(lo | (hi << 8));
        if (i == units) {
            if (u != 0) {
                return false;
            }
        } else {
            s[i] = QChar(u);
        }
    }
    // This also catches a zero inside the text, which then goes out as hex bytes and keeps what
    // follows it.
    if (HasControl(s)) {
        return false;
    }
    text = s;
    return true;
}

// The readable forms are used only when they can carry the value's bytes. A REG_DWORD that is not
// 4 bytes long falls through to "hex(4):", which keeps its odd length.
QString DataText(const TRegValue& v) {
    QString text;
    if (v.Type == REG_DWORD && v.Data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.Data.constData());
        // Puts the little-endian bytes together: 01 02 00 00 gives "dword:00000201". The top byte
        // is widened first, since shifting it by 24 as an int could reach the sign bit.
        const std::uint32_t d =
            b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return QString("dword:%1").arg(d, 8, 16, QChar('0'));
    }
    if (Quotable(v, text)) {
        return Quoted(text);
    }
    if (v.Type == REG_BINARY) {
        return "hex:" + HexBytes(v.Data);
    }
    return QString("hex(%1):").arg(v.Type, 0, 16) + HexBytes(v.Data);
}

} // namespace

// Lowest byte first, whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
TRegValue TRegValue::Dword(const QString& name, std::uint32_t v) {
    TRegValue r{name, REG_DWORD, QByteArray(4, '\0')};
    for (int i = 0; i < 4; ++i) {
        r.Data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return r;
}

// An empty text still gives two bytes, the terminating zero; Quotable relies on that terminator to
// write the value as quoted text.
TRegValue TRegValue::String(const QString& name, const QString& text) {
    TRegValue r{name, REG_SZ, {}};
    r.Data.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        r.Data += static_cast<char>(c.unicode() & 0xFF);
        r.Data += static_cast<char>(c.unicode() >> 8);
    }
    r.Data += QByteArray(2, '\0');
    return r;
}

QString TRegistryData::CanonicalRoot(const QString& name) {
    for (const char* root : kRoots) {
        if (name.compare(QLatin1String(root), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(root);
        }
    }
    return {};
}

// Splitting yields at least one name even for an empty path, so names[0] is there. A leading,
// doubled or trailing backslash yields an empty name and makes the path invalid.
bool TRegistryData::ValidKeyPath(const QString& path) {
    const QStringList names = path.split('\\');
    if (CanonicalRoot(names[0]).isEmpty()) {
        return false;
    }
    return std::all_of(names.begin() + 1, names.end(), [](const QString& n) {
        return !n.isEmpty() && n.size() <= kMaxNameLength && !HasControl(n);
    });
}

// An empty name is valid, as it stands for the key's default value.
bool TRegistryData::ValidValueName(const QString& name) {
    return name.size() <= 16383 && !HasControl(name);
}

// Does not check the path; an invalid one simply matches nothing. A root that nothing has made yet
// also gives kNone, which callers must allow for.
TRegistryData::TIndex TRegistryData::Find(const QString& path) const {
    const QStringList names = path.split('\\');
    const auto root = roots_.find(Fold(names[0]));
    if (root == roots_.end()) {
        return kNone;
    }
    TIndex at = root->second;
    for (qsizetype i = 1; i < names.size(); ++i) {
        const auto child = keys_[at].Children.find(Fold(names[i]));
        if (child == keys_[at].Children.end()) {
            return kNone;
        }
        at = child->second;
    }
    return at;
}

TRegistryData::TIndex TRegistryData::Root(const QString& name) {
    const QString canonical = CanonicalRoot(name);
    // The name must already be known as a root, which both callers check through ValidKeyPath. The
    // size before the push is the index the new key will get; an existing root keeps its own.
    const auto [it, made] = roots_.emplace(Fold(canonical), keys_.size());
    if (made) {
        keys_.push_back(TKey{canonical, kNone, false, {}, {}, {}});
    }
    return it->second;
}

TRegistryData::TIndex TRegistryData::Make(const QString& path) {
    // Checking the whole path first means that a bad name near its end leaves no half-made row of
    // parents behind.
    if (!ValidKeyPath(path)) {
        return kNone;
    }
    const QStringList names = path.split('\\');
    TIndex at = Root(names[0]);
    for (qsizetype i = 1; i < names.size(); ++i) {
        const auto [it, made] = keys_[at].Children.emplace(Fold(names[i]), keys_.size());
        if (made) {
            keys_.push_back(TKey{names[i], at, false, {}, {}, {}});
        }
        at = it->second;
    }
    return at;
}

void TRegistryData::Put(TIndex index, const TRegValue& value) {
    TKey& key = keys_[index];
    // Set on whichever key gets a value, but ToText looks at it for root keys alone. Deleting the
    // value does not clear it.
    key.Listed = true;
    // A name already present, in whatever case, keeps its place and spelling and takes the new
    // type and data. So when a file repeats a name, the last data wins.
    const auto [it, made] = key.ValueIndex.emplace(Fold(value.Name), key.Values.size());
    if (made) {
        key.Values.push_back(value);
    } else {
        key.Values[it->second].Type = value.Type;
        key.Values[it->second].Data = value.Data;
    }
}

bool TRegistryData::KeyExists(const QString& path) const {
    // A bare root name counts as existing even when Find would not know it yet.
    return ValidKeyPath(path) && (!path.contains('\\') || Find(path) != kNone);
}

bool TRegistryData::CreateKey(const QString& path) {
    return Make(path) != kNone;
}

bool TRegistryData::DeleteKey(const QString& path) {
    // Roots cannot be deleted. This also guards the erase below, because a root's Parent is kNone
    // and no index.
    if (!path.contains('\\')) {
        return false;
    }
    const TIndex key = Find(path);
    if (key == kNone) {
        return false;
    }
    keys_[keys_[key].Parent].Children.erase(Fold(keys_[key].Name));
    // The subtree's keys stay in the vector, unreachable.
    std::vector<TIndex> pending{key};
    // Works from a list instead of recursing. Emptying the keys releases their contents, while the
    // slots stay so that the indexes of other keys remain right.
    while (!pending.empty()) {
        TKey& k = keys_[pending.back()];
        pending.pop_back();
        k.Values.clear();
        k.ValueIndex.clear();
        for (const auto& [name, child] : k.Children) {
            pending.push_back(child);
        }
        k.Children.clear();
    }
    return true;
}

// Gives the names as they were made, ordered by their folded form. A missing key gives the same
// empty list as a key without subkeys.
QStringList TRegistryData::SubKeyNames(const QString& path) const {
    QStringList out;
    const TIndex key = Find(path);
    if (key != kNone) {
        for (const auto& [name, child] : keys_[key].Children) {
            out << keys_[child].Name;
        }
    }
    return out;
}

// The pointer leads into the key's own values, so use it before the next change to the store.
const TRegValue* TRegistryData::FindValue(const QString& path, const QString& name) const {
    const TIndex key = Find(path);
    if (key == kNone) {
        return nullptr;
    }
    const TKey& k = keys_[key];
    const auto it = k.ValueIndex.find(Fold(name));
    return it == k.ValueIndex.end() ? nullptr : &k.Values[it->second];
}

bool TRegistryData::SetValue(const QString& path, const TRegValue& value) {
    if (!ValidValueName(value.Name)) {
        return false;
    }
    TIndex key = Find(path);
    if (key == kNone) {
        // Find fails for a missing key and for an unmade root alike; a missing key below a root is
        // refused, not created.
        if (path.contains('\\') || !ValidKeyPath(path)) {
            return false;
        }
        // A root key is made visible by its first value.
        key = Root(path);
    }
    Put(key, value);
    return true;
}

bool TRegistryData::DeleteValue(const QString& path, const QString& name) {
    const TIndex index = Find(path);
    if (index == kNone) {
        return false;
    }
    TKey& key = keys_[index];
    const auto it = key.ValueIndex.find(Fold(name));
    if (it == key.ValueIndex.end()) {
        return false;
    }
    key.Values.erase(key.Values.begin() + static_cast<std::ptrdiff_t>(it->second));
    // The values after the erased one move down a place, so the index is rebuilt: with A, B, C and
    // B deleted, C goes from 2 to 1.
    key.ValueIndex.clear();
    for (std::size_t i = 0; i < key.Values.size(); ++i) {
        key.ValueIndex.emplace(Fold(key.Values[i].Name), i);
    }
    return true;
}

QByteArray TRegistryData::ToText() const {
    QString out = QString::fromLatin1(kHeader) + "\n";
    // Depth first, parents before children, each level in the order of its folded names;
    // the path is kept as one text that grows and shrinks along the walk.
    struct PendingKey {
        TIndex Key;
        qsizetype PathLength; // of the parent's path, to cut back to
    };
    std::vector<PendingKey> pending;
    // Pushed in reverse, because the last one pushed is taken first; the children below are pushed
    // the same way.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) {
        pending.push_back({it->second, 0});
    }
    QString path;
    while (!pending.empty()) {
        const PendingKey step = pending.back();
        pending.pop_back();
        const TKey& key = keys_[step.Key];
        // Cuts off what the previous key added. After HKEY_CURRENT_USER\A\B, a sibling of A
        // carries length 17, which leaves HKEY_CURRENT_USER to append to.
        path.truncate(step.PathLength);
        if (key.Parent != kNone) {
            path += '\\';
        }
        path += key.Name;
        // A key with neither values nor subkeys must be written, or it would be lost on reading.
        // One with subkeys but no values returns as their parent.
        const bool written =
            key.Parent == kNone ? key.Listed : (!key.Values.empty() || key.Children.empty());
        if (written) {
            out += "\n[" + path + "]\n";
            for (const TRegValue& v : key.Values) {
                out +=
                    (v.Name.isEmpty() ? QString("@") : Quoted(v.Name)) + "=" + DataText(v) + "\n";
            }
        }
        for (auto it = key.Children.rbegin(); it != key.Children.rend(); ++it) {
            pending.push_back({it->second, path.size()});
        }
    }
    return out.toUtf8();
}

// The first problem ends the parse, and the caller gets no partly filled store. Line numbers in
// the reason count from 1; 0 means the text could not be decoded at all.
std::optional<TRegistryData> TRegistryData::FromText(const QByteArray& text, QString* error) {
    auto fail = [&](qsizetype lineNo, const QString& why) -> std::optional<TRegistryData> {
        if (error != nullptr) {
            *error = QString("line %1: %2").arg(lineNo).arg(why);
        }
        return std::nullopt;
    };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(text);
    if (decoder.hasError()) {
        return fail(0, "not UTF-8 text");
    }
    QStringList lines = all.split('\n');
    TRegistryData data;
    TIndex section = kNone;
    bool header = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A byte order mark left at the start would make the header comparison fail, as trimming
        // does not remove it.
        if (n == 0 && line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';')) {
            continue;
        }
        if (!header) {
            if (trimmed != QLatin1String(kHeader) && trimmed != QLatin1String(kOldHeader)) {
                return fail(n + 1, "not a registry file");
            }
            header = true;
            continue;
        }
        if (line.startsWith('[')) {
            const qsizetype close = trimmed.lastIndexOf(']');
            // The last bracket must end the line, so a key name may itself contain "]":
            // "[HKEY_CURRENT_USER\a]b]" names the key a]b.
            if (close != trimmed.size() - 1) {
                return fail(n + 1, "key without \"]\"");
            }
            QString path = trimmed.mid(1, close - 1);
            const qsizetype cut = path.indexOf('\\');
            const QString root = CanonicalRoot(cut < 0 ? path : path.left(cut));
            if (root.isEmpty() || !ValidKeyPath(path)) {
                return fail(n + 1, "invalid key name");
            }
            path = root + (cut < 0 ? QString() : path.mid(cut));
            // A key listed twice leads to the same index, so its later values join the earlier
            // ones.
            section = data.Make(path);
            continue;
        }
        if (section == kNone) {
            return fail(n + 1, "value outside a key");
        }
        TRegValue value;
        qsizetype i = 0;
        // After "@" the name stays empty, meaning the default value. In both forms i ends just
        // past the name, where "=" must follow directly.
        if (line.startsWith('@')) {
            i = 1;
        } else if (!line.startsWith('"') || !ReadQuoted(line, i, value.Name)) {
            return fail(n + 1, "unreadable line");
        }
        if (i >= line.size() || line[i] != '=') {
            return fail(n + 1, "value without \"=\"");
        }
        QString dataPart = line.mid(i + 1).trimmed();
        // Long hex data goes on over lines that end in a backslash.
        while (dataPart.startsWith(u"hex") && dataPart.endsWith('\\') && n + 1 < lines.size()) {
            // "hex:01,\" followed by "  02" becomes "hex:01,02". Trimming also drops the carriage
            // return of the added line. As n moves along, an error in the data names the last line
            // joined.
            dataPart.chop(1);
            dataPart += lines[++n].trimmed();
        }
        if (!ParseData(dataPart, value)) {
            return fail(n + 1, "unreadable data");
        }
        if (!ValidValueName(value.Name)) {
            return fail(n + 1, "invalid value name");
        }
        data.Put(section, value);
    }
    // Reached without a header when there were just blank or comment lines. A blank text is a
    // valid empty store; comments alone are not.
    if (!header && !all.trimmed().isEmpty()) {
        return fail(1, "not a registry file");
    }
    return data;
}

} // namespace vcl
