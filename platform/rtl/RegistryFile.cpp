/*
 * Keeps a tree of registry keys and values in one text file in the export format. TRegistryData
 * holds the tree in memory under case-folded paths, TRegValue carries one typed value as raw
 * bytes, and TRegistryFile moves the whole tree between memory and disk. Load reads the file and
 * hands the bytes to FromText. Update takes the lock, calls Load, lets the caller's function
 * change the tree, prints it with ToText and renames the new file into place. What ToText prints
 * must stay readable by FromText, so their helpers have to change in pairs.
 */
#include "platform/rtl/RegistryFile.h"

#include "platform/os/UniqueFd.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
// Counted in UTF-16 units for one level of a path, not for the path as a whole.
constexpr qsizetype kMaxNameLength = 255;
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// CanonicalRoot returns the spelling used here, whatever case the caller wrote. Short forms such
// as HKCU are not in the table and are refused.
constexpr std::array<const char*, 5> kRoots = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG",
};

// Guards the line-based format: a line feed inside a name would split its entry in two when the
// text is read back.
bool hasControl(const QString& s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Names are compared in this form, so "Color" and "COLOR" are one name. Both the stored map key
// and the path looked up must go through it.
QString fold(const QString& s) {
    return s.toCaseFolded();
}

// Drops the last level: "HKEY_USERS\A\B" becomes "HKEY_USERS\A", and a bare root becomes an empty
// string.
QString parentOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf('\\');
    return cut < 0 ? QString() : path.left(cut);
}

// The error number is an argument because a cleanup call made between the failure and the message
// may change errno.
QString sysError(const char* what, int err) {
    return QString("%1: %2").arg(QString::fromLatin1(what),
                                 QString::fromLocal8Bit(std::strerror(err)));
}

// "text" with the export format's two escapes.
QString quoted(const QString& s) {
    QString out = "\"";
    for (QChar c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// Reads a quoted text at line[i] (which is the opening quote); i ends after the close.
bool readQuoted(const QString& line, qsizetype& i, QString& out) {
    out.clear();
    ++i;
    while (i < line.size()) {
        const QChar c = line[i++];
        if (c == '"') {
            return true;
        }
        if (c == '\\') {
            // Accepts just the two escapes that quoted() writes. Another letter after the
            // backslash, or a backslash at the end of the line, makes the text unreadable instead
            // of being kept as it stands.
            if (i >= line.size() || (line[i] != '\\' && line[i] != '"')) {
                return false;
            }
            out += line[i++];
        } else {
            out += c;
        }
    }
    // The line ended before a closing quote.
    return false;
}

int hexDigit(QChar c) {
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

bool parseHexNumber(QStringView s, std::uint32_t& v) {
    // Eight hex digits fill 32 bits exactly, so this limit keeps the multiplication below from
    // overflowing.
    if (s.isEmpty() || s.size() > 8) {
        return false;
    }
    // On failure v may be left with the digits read so far, so callers must check the result
    // before using it.
    v = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0) {
            return false;
        }
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

bool parseHexBytes(QStringView s, QByteArray& out) {
    out.clear();
    const QString text = s.toString().remove(' ').remove('\t');
    // "hex:" with nothing after it is a valid value of zero length.
    if (text.isEmpty()) {
        return true;
    }
    for (const QString& b : text.split(',')) {
        std::uint32_t v = 0;
        // Each byte needs exactly two digits: "41,00" gives two bytes, while "4,00" fails, and so
        // does a trailing comma, which leaves an empty last piece.
        if (b.size() != 2 || !parseHexNumber(b, v)) {
            return false;
        }
        out += static_cast<char>(v);
    }
    return true;
}

// The data after "=": a quoted text, dword:, hex: or hex(type):.
bool parseData(QStringView s, TRegValue& v) {
    if (s.startsWith('"')) {
        const QString line = s.toString();
        qsizetype i = 0;
        QString text;
        // i must have reached the end of the line, so text after the closing quote makes the data
        // invalid.
        if (!readQuoted(line, i, text) || i != line.size()) {
            return false;
        }
        const TRegValue str = TRegValue::String(v.Name, text);
        v.Type = str.Type;
        v.Data = str.Data;
        return true;
    }
    if (s.startsWith(u"dword:")) {
        std::uint32_t d = 0;
        // "dword:" is 6 characters and exactly 8 digits must follow, which makes 14; a shortened
        // "dword:1" is refused.
        if (s.size() != 14 || !parseHexNumber(s.mid(6), d)) {
            return false;
        }
        v.Type = REG_DWORD;
        // Going through Dword() gives the bytes the same little-endian order as values built in
        // code.
        v.Data = TRegValue::Dword(v.Name, d).Data;
        return true;
    }
    if (s.startsWith(u"hex:")) {
        v.Type = REG_BINARY;
        return parseHexBytes(s.mid(4), v.Data);
    }
    if (s.startsWith(u"hex(")) {
        const qsizetype close = s.indexOf(u"):");
        // In "hex(2):41,00" the ")" is at 5, so the type is the one character from 4 and the bytes
        // start at 7. An empty type, "hex():", fails in parseHexNumber.
        if (close < 0 || !parseHexNumber(s.mid(4, close - 4), v.Type)) {
            return false;
        }
        return parseHexBytes(s.mid(close + 2), v.Data);
    }
    return false;
}

QString hexBytes(const QByteArray& data) {
    QStringList parts;
    for (char c : data) {
        parts << QString("%1").arg(static_cast<unsigned char>(c), 2, 16, QChar('0'));
    }
    return parts.join(',');
}

// A REG_SZ that the quoted form can carry: UTF-16LE, one terminating zero, no control
// characters (a line break would end the line).
bool quotable(const TRegValue& v, QString& text) {
    // Two bytes hold just the terminating zero, which makes them the shortest text; an odd size
    // cannot be whole UTF-16 units.
    if (v.Type != REG_SZ || v.Data.size() < 2 || v.Data.size() % 2 != 0) {
        return false;
    }
    // Units before the terminator: "ab" is stored in 6 bytes, so 6 / 2 - 1 = 2. The loop runs one
    // step further to check that the last unit really is zero.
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
    // A zero unit inside the text counts as a control character too, so a value with two
    // terminating zeros is not quotable and keeps all its bytes in hex form.
    if (hasControl(s)) {
        return false;
    }
    text = s;
    return true;
}

// Prefers a readable form and falls back to hex where that form would lose bytes. A REG_DWORD of 3
// bytes, or a REG_SZ without its terminating zero, goes out as hex(type): and reads back with the
// same type and bytes.
QString dataText(const TRegValue& v) {
    QString text;
    if (v.Type == REG_DWORD && v.Data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.Data.constData());
        const std::uint32_t d =
            b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return QString("dword:%1").arg(d, 8, 16, QChar('0'));
    }
    if (quotable(v, text)) {
        return quoted(text);
    }
    if (v.Type == REG_BINARY) {
        return "hex:" + hexBytes(v.Data);
    }
    return QString("hex(%1):").arg(v.Type, 0, 16) + hexBytes(v.Data);
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is simply repeated.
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
bool makeFolders(const std::string& dir) {
    if (dir.empty()) {
        return true;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const size_t cut = dir.find_last_of('/');
    // Makes the parents first: for "/a/b" it handles "/a", then creates "b" in it. The test for
    // cut > 0 ends the recursion below the root folder.
    if (cut != std::string::npos && cut > 0 && !makeFolders(dir.substr(0, cut))) {
        return false;
    }
    // Another process may create the folder between the stat above and this call, so EEXIST counts
    // as success.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The folder that must exist and be flushed for a file: "/a/x" gives "/a", "/x" gives "/", and a
// bare "x" gives ".".
std::string folderOf(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 ? "/" : path.substr(0, cut);
}

} // namespace

// Lowest byte first, whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
TRegValue TRegValue::Dword(const QString& name, std::uint32_t v) {
    TRegValue r{name, REG_DWORD, QByteArray(4, '\0')};
    for (int i = 0; i < 4; ++i) {
        r.Data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return r;
}

// UTF-16LE with one terminating zero unit: "A" becomes 41 00 00 00, and an empty text still takes
// two bytes. This is the layout quotable() expects when the value is written.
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

// Compares without regard to case and returns an empty string for an unknown root, which callers
// use as the sign of an invalid path.
QString TRegistryData::CanonicalRoot(const QString& name) {
    for (const char* root : kRoots) {
        if (name.compare(QLatin1String(root), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(root);
        }
    }
    return {};
}

bool TRegistryData::ValidKeyPath(const QString& path) {
    // Splitting always yields at least one piece, so names[0] exists even for an empty path.
    const QStringList names = path.split('\\');
    if (CanonicalRoot(names[0]).isEmpty()) {
        return false;
    }
    return std::all_of(names.begin() + 1, names.end(), [](const QString& n) {
        // Refusing empty names rules out doubled and trailing backslashes, as in "HKEY_USERS\\A"
        // or "HKEY_USERS\A\".
        return !n.isEmpty() && n.size() <= kMaxNameLength && !hasControl(n);
    });
}

// An empty name is valid: it is the key's default value, written as "@".
bool TRegistryData::ValidValueName(const QString& name) {
    return name.size() <= 16383 && !hasControl(name);
}

const TRegistryData::TKey* TRegistryData::Find(const QString& path) const {
    const auto it = keys_.find(fold(path));
    return it == keys_.end() ? nullptr : &it->second;
}

TRegistryData::TKey* TRegistryData::Find(const QString& path) {
    const auto it = keys_.find(fold(path));
    return it == keys_.end() ? nullptr : &it->second;
}

// A valid root exists even when nothing is stored for it; a deeper path must have an entry of its
// own.
bool TRegistryData::KeyExists(const QString& path) const {
    return ValidKeyPath(path) && (!path.contains('\\') || Find(path) != nullptr);
}

// Walks from the deepest level upwards and stops at the first key that exists. For
// "HKEY_USERS\A\B" it adds A\B, then A, and ends at the root. Stopping early relies on a stored
// key having its parents stored too, which DeleteKey preserves by removing whole subtrees.
bool TRegistryData::CreateKey(const QString& path) {
    if (!ValidKeyPath(path)) {
        return false;
    }
    QString p = path;
    // Roots are implicit until they hold values; every other level becomes a key.
    while (p.contains('\\') && Find(p) == nullptr) {
        keys_.emplace(fold(p), TKey{p, {}});
        p = parentOf(p);
    }
    return true;
}

// Removes the key with everything below it. A path without a backslash is a root and cannot be
// deleted.
bool TRegistryData::DeleteKey(const QString& path) {
    if (!path.contains('\\') || Find(path) == nullptr) {
        return false;
    }
    // The closing backslash keeps siblings out: deleting "A" must not match "AB".
    const QString prefix = fold(path) + '\\';
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == fold(path) || it->first.startsWith(prefix)) {
            it = keys_.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

QStringList TRegistryData::SubKeyNames(const QString& path) const {
    QStringList out;
    const QString prefix = fold(path) + '\\';
    for (const auto& [folded, key] : keys_) {
        // Lists direct children: a further backslash after the prefix means a deeper level, so "A"
        // is listed and "A\B" is not.
        if (folded.startsWith(prefix) && !folded.mid(prefix.size()).contains('\\')) {
            out << key.Path.mid(prefix.size());
        }
    }
    return out;
}

// The pointer leads into the key's own value list, so use it before the next change to that key.
// Null means that the key or the value is missing.
const TRegValue* TRegistryData::FindValue(const QString& path, const QString& name) const {
    const TKey* key = Find(path);
    if (key == nullptr) {
        return nullptr;
    }
    const QString folded = fold(name);
    for (const TRegValue& v : key->Values) {
        if (fold(v.Name) == folded) {
            return &v;
        }
    }
    return nullptr;
}

// Adds the value or replaces the one with the same folded name. A key below a root must have been
// created before; a root needs no CreateKey.
bool TRegistryData::SetValue(const QString& path, const TRegValue& value) {
    if (!ValidValueName(value.Name)) {
        return false;
    }
    TKey* key = Find(path);
    if (key == nullptr) {
        if (path.contains('\\') || !ValidKeyPath(path)) {
            return false;
        }
        // A root key is made visible by its first value.
        key = &keys_.emplace(fold(path), TKey{CanonicalRoot(path), {}}).first->second;
    }
    const QString folded = fold(value.Name);
    for (TRegValue& v : key->Values) {
        if (fold(v.Name) == folded) {
            // The type and data are replaced, but the name keeps the spelling it was first stored
            // with.
            v.Type = value.Type;
            v.Data = value.Data;
            return true;
        }
    }
    key->Values.push_back(value);
    return true;
}

bool TRegistryData::DeleteValue(const QString& path, const QString& name) {
    TKey* key = Find(path);
    if (key == nullptr) {
        return false;
    }
    const QString folded = fold(name);
    const auto it = std::find_if(key->Values.begin(), key->Values.end(),
                                 [&](const TRegValue& v) { return fold(v.Name) == folded; });
    if (it == key->Values.end()) {
        return false;
    }
    key->Values.erase(it);
    return true;
}

QByteArray TRegistryData::ToText() const {
    QString out = QString::fromLatin1(kHeader) + "\n";
    // Parents before children: sort by the names, level by level.
    std::vector<const TKey*> order;
    for (const auto& entry : keys_) {
        order.push_back(&entry.second);
    }
    // Comparing whole paths as plain text would put "A B" between "A" and "A\C", because a space
    // sorts before a backslash. Comparing level by level keeps each subtree together.
    std::sort(order.begin(), order.end(), [](const TKey* a, const TKey* b) {
        const QStringList x = fold(a->Path).split('\\');
        const QStringList y = fold(b->Path).split('\\');
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    for (const TKey* key : order) {
        out += "\n[" + key->Path + "]\n";
        for (const TRegValue& v : key->Values) {
            out += (v.Name.isEmpty() ? QString("@") : quoted(v.Name)) + "=" + dataText(v) + "\n";
        }
    }
    return out.toUtf8();
}

// Refuses the whole text at the first bad line, so a caller never gets half a tree. Repeated
// sections are merged, and a value given twice keeps the later data.
std::optional<TRegistryData> TRegistryData::FromText(const QByteArray& text, QString* error) {
    auto fail = [&](qsizetype lineNo, const QString& why) -> std::optional<TRegistryData> {
        if (error != nullptr) {
            *error = QString("line %1: %2").arg(lineNo).arg(why);
        }
        return std::nullopt;
    };
    // Stateless decoding also reports a sequence cut off at the end of the text as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = decoder(text);
    if (decoder.hasError()) {
        return fail(0, "not UTF-8 text");
    }
    QStringList lines = all.split('\n');
    TRegistryData data;
    QString section;
    bool header = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A byte order mark left in the text would make the header comparison below fail.
        if (n == 0 && line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';')) {
            continue;
        }
        if (!header) {
            // The header must be the first line that is neither blank nor a comment.
            if (trimmed != QLatin1String(kHeader) && trimmed != QLatin1String(kOldHeader)) {
                return fail(n + 1, "not a registry file");
            }
            header = true;
            continue;
        }
        if (line.startsWith('[')) {
            // The last "]" counts, so a key name may contain one itself. A missing bracket gives
            // -1, which fails the test below as well.
            const qsizetype close = trimmed.lastIndexOf(']');
            if (close != trimmed.size() - 1) {
                return fail(n + 1, "key without \"]\"");
            }
            QString path = trimmed.mid(1, close - 1);
            const qsizetype cut = path.indexOf('\\');
            const QString root = CanonicalRoot(cut < 0 ? path : path.left(cut));
            if (root.isEmpty() || !ValidKeyPath(path)) {
                return fail(n + 1, "invalid key name");
            }
            // The root gets its standard spelling, while the rest of the path stays as written.
            path = root + (cut < 0 ? QString() : path.mid(cut));
            data.CreateKey(path);
            section = path;
            continue;
        }
        if (section.isEmpty()) {
            return fail(n + 1, "value outside a key");
        }
        TRegValue value;
        qsizetype i = 0;
        // "@" leaves the name empty, so it means the same value as a quoted empty name.
        if (line.startsWith('@')) {
            i = 1;
        } else if (!line.startsWith('"') || !readQuoted(line, i, value.Name)) {
            return fail(n + 1, "unreadable line");
        }
        if (i >= line.size() || line[i] != '=') {
            return fail(n + 1, "value without \"=\"");
        }
        QString dataPart = line.mid(i + 1).trimmed();
        // Long hex data goes on over lines that end in a backslash.
        while (dataPart.startsWith(u"hex") && dataPart.endsWith('\\') && n + 1 < lines.size()) {
            // n moves with each joined line, so a later error names the last one read. A backslash
            // on the text's final line stays in the data and makes parseData fail.
            dataPart.chop(1);
            dataPart += lines[++n].trimmed();
        }
        // The format's deletion forms are refused: "-" as data fails here, and "[-KEY]" has
        // already failed as an unknown root.
        if (!parseData(dataPart, value)) {
            return fail(n + 1, "unreadable data");
        }
        if (!data.SetValue(section, value)) {
            return fail(n + 1, "invalid value name");
        }
    }
    // An empty or blank text is an empty store, but one holding nothing except comments is
    // refused.
    if (!header && !all.trimmed().isEmpty()) {
        return fail(1, "not a registry file");
    }
    return data;
}

TRegistryFile::TLoad TRegistryFile::Load() const {
    TLoad load;
    os::TUniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT) {
            load.State = TState::Unreadable;
            load.Error = sysError("cannot open", errno);
        }
        return load;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        load.State = TState::Unreadable;
        load.Error = "not a regular file";
        return load;
    }
    if (st.st_size > kMaxFileSize) {
        load.State = TState::Corrupt;
        load.Error = "file too large";
        return load;
    }
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        // The size is checked again while reading, because the file may have grown since fstat.
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            load.State = TState::Unreadable;
            load.Error = sysError("cannot read", errno);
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

// Returns the tree after the change, or nullopt with nothing replaced. The change function must
// not call Update for the same path: the inner call would open the lock file again and wait for a
// lock that the outer call still holds.
std::optional<TRegistryData>
TRegistryFile::Update(const std::function<bool(TRegistryData&)>& change, QString* error) const {
    auto fail = [&](const QString& why) -> std::optional<TRegistryData> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    const std::string folder = folderOf(path_);
    if (!makeFolders(folder)) {
        return fail(sysError("cannot make the folder", errno));
    }
    const std::string lockPath = path_ + ".lock";
    // The lock sits on a file of its own because rename puts a new file under the store's name. A
    // lock on the old one would not stop a process that opens the new one.
    os::TUniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        return fail(sysError("cannot open the lock file", errno));
    }
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return fail(sysError("cannot lock", errno));
        }
    }
    // Under the lock: nobody else replaces the file until we are done.
    TLoad load = Load();
    if (load.State != TState::Ok) {
        return fail("the store is left untouched: " + load.Error);
    }
    // Printing the tree before and after shows whether anything really changed, so setting a value
    // to what it already holds does not touch the file.
    const QByteArray before = load.Data.ToText();
    if (!change(load.Data)) {
        return fail("invalid key or value name");
    }
    const QByteArray after = load.Data.ToText();
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    // A missing file is written even when the tree is unchanged, so the first update creates it.
    if (after == before && exists) {
        return std::move(load.Data);
    }

    // One temporary name is enough: only the lock holder writes it.
    const std::string temp = path_ + ".tmp";
    {
        os::TUniqueFd out(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!out) {
            return fail(sysError("cannot write", errno));
        }
        // The new file takes over the old one's permission bits; a first file keeps the 0600 it
        // was created with.
        if (exists) {
            ::fchmod(out.Get(), st.st_mode & 07777);
        }
        // The data must reach the disk before the rename, or a crash could leave the store's name
        // on an incomplete file.
        if (!writeAll(out.Get(), after) || ::fsync(out.Get()) != 0) {
            // Saved first, because unlink may overwrite errno.
            const int err = errno;
            ::unlink(temp.c_str());
            return fail(sysError("cannot write", err));
        }
    }
    // Both names are in the same folder, so the rename is atomic: a reader sees either the whole
    // old file or the whole new one.
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(sysError("cannot replace the file", err));
    }
    // Make the rename itself durable.
    os::TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Failing to open or flush the folder is not reported, since the new file is already in place
    // by then.
    if (dir) {
        ::fsync(dir.Get());
    }
    return std::move(load.Data);
}

} // namespace vcl
