/*
 * Converts names between bytes and UTF-16, makes paths absolute, and turns the system's messages,
 * file identities and times into the program's own forms. The two text converters mirror each
 * other, lone surrogates included, and the path and message functions are built on them. Nothing
 * here throws on bad text: malformed bytes become U+FFFD, and a path that cannot be resolved
 * becomes an empty string.
 */
#include "platform/os/windows/WinPath.h"

namespace os {

std::wstring WideFromBytes(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = b[i];
        auto continuation = [&](std::size_t k) { return i + k < n && (b[i + k] & 0xC0) == 0x80; };
        // These values stand unless a branch below accepts a whole sequence: a malformed byte
        // gives one U+FFFD and only that byte is consumed, so decoding resumes at the very next
        // one.
        std::uint32_t code = 0xFFFD;
        std::size_t used = 1;
        if (c < 0x80) {
            code = c;
        } else if (c >= 0xC2 && c < 0xE0 && continuation(1)) {
            code = ((c & 0x1Fu) << 6) | (b[i + 1] & 0x3Fu);
            used = 2;
        } else if (c >= 0xE0 && c < 0xF0 && continuation(1) && continuation(2)) {
            code = ((c & 0x0Fu) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu);
            // A value under 0x800 would have fitted in fewer bytes and is refused. E0 80 80 thus
            // gives three U+FFFD, one for each byte.
            used = code >= 0x800 ? 3 : 1;
            if (used == 1) {
                code = 0xFFFD;
            }
        } else if (c >= 0xF0 && c < 0xF5 && continuation(1) && continuation(2) && continuation(3)) {
            code = ((c & 0x07u) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) |
                   (b[i + 3] & 0x3Fu);
            used = code >= 0x10000 && code <= 0x10FFFF ? 4 : 1;
            if (used == 1) {
                code = 0xFFFD;
            }
        }
        i += used;
        if (code >= 0x10000) {
            // For example U+1F600 leaves 0xF600 here; its upper ten bits make D83D and its lower
            // ten DE00.
            code -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            // A surrogate coded on its own (WTF-8) comes back as that unit.
            out.push_back(static_cast<wchar_t>(code));
        }
    }
    return out;
}

std::string BytesFromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(wide[i]);
        // A high surrogate with no low one after it keeps its own value and takes the three-byte
        // form below: D800 becomes ED A0 80, which WideFromBytes turns back into D800.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < wide.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::wstring LongPath(const std::string& path) {
    std::wstring wide = WideFromBytes(path);
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (wide.empty()) {
        return {};
    }
    if (wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    // Made absolute by the system's rules (a drive's current folder, "." and ".."), in
    // a buffer as long as it asks for.
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // The first call counted the closing null and this one does not, so a result that fits is
    // smaller than the buffer. Anything else means the path grew in between, for instance through
    // a change of the current folder.
    if (size == 0 || size >= full.size()) {
        return {};
    }
    full.resize(size);
    if (full.rfind(L"\\\\", 0) == 0) {
        // \\server\share becomes \\?\UNC\server\share, with one of the two leading backslashes
        // supplied by the prefix.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the
    // cast; that buffer must be given back with LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        return "Error " + std::to_string(error);
    }
    std::wstring_view view(text, length);
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ' ||
                             view.back() == L'.')) {
        view.remove_suffix(1);
    }
    // Copied before the buffer is freed, because view points into it.
    std::string message = BytesFromWide(view);
    LocalFree(text);
    return message;
}

TFileId FileIdOf(const BY_HANDLE_FILE_INFORMATION& data) {
    return {data.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
}

void UnixTimeFromFileTime(const FILETIME& time, std::int64_t& seconds, std::uint32_t& nanoseconds) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
    const auto whole = static_cast<std::int64_t>(ticks / kTicksPerSecond);
    // Times before 1970 give negative seconds, while the nanoseconds still count forward from that
    // second.
    seconds = whole - kSeconds1601To1970;
    nanoseconds = static_cast<std::uint32_t>((ticks % kTicksPerSecond) * 100);
}

} // namespace os
