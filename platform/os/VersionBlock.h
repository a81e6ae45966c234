// A program's version block in the classic layout, and the builder that makes one.
//
// The block is a tree of nodes. Each node is: wLength (bytes of the node with its
// children), wValueLength, wType (1 text, 0 binary), a zero-terminated UTF-16LE key,
// padding to a 4-byte boundary (counted from the block's start), the value (wValueLength
// characters for text, bytes for binary), padding, then its children, each starting on a
// 4-byte boundary. The root "VS_VERSION_INFO" holds the fixed file information; its
// children are "StringFileInfo" (string tables named by language and code page, holding
// the text values) and "VarFileInfo" (the "Translation" list of language / code-page
// pairs, 16 bits each).
//
// The builder is constexpr, so a program can place its block in the executable at
// compile time (see OS_VERSION_SECTION), and tests can build any block they need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace os {

// The executable's section that holds its version block.
inline constexpr const char* kVersionSectionName = ".vs_version_info";
// Places a constant in that section and keeps it even though nothing refers to it.
#define OS_VERSION_SECTION __attribute__((section(".vs_version_info"), used, aligned(4)))

// The fixed file information: 13 little-endian 32-bit words, 52 bytes.
struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature = 0xFEEF04BD;
    std::uint32_t dwStrucVersion = 0x00010000;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0x3F;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 1; // an application
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};
inline constexpr std::size_t kFixedFileInfoSize = 52;
// Byte offset of dwFileFlags in the fixed file information.
inline constexpr std::size_t kFileFlagsOffset = 28;

// File-flag bits.
enum : std::uint32_t {
    VS_FF_DEBUG = 0x01,
    VS_FF_PRERELEASE = 0x02,
    VS_FF_PATCHED = 0x04,
    VS_FF_PRIVATEBUILD = 0x08,
    VS_FF_INFOINFERRED = 0x10,
    VS_FF_SPECIALBUILD = 0x20,
};

struct TVersionString {
    std::u16string_view Key;
    std::u16string_view Value;
};

struct TVersionStringTable {
    std::u16string_view Name; // language and code page in hex, e.g. u"0C0904E4"
    std::span<const TVersionString> Strings;
};

struct TVersionBlockData {
    // Absent: the root carries no value and "\" reports a length of 0.
    std::optional<VS_FIXEDFILEINFO> FixedInfo = VS_FIXEDFILEINFO{};
    // Empty: no "StringFileInfo" node.
    std::span<const TVersionStringTable> StringTables{};
    // Absent: no "VarFileInfo" node. Otherwise 16-bit words: language, code page, ...
    std::optional<std::span<const std::uint16_t>> Translation{};
};

namespace detail {

class BlockWriter {
public:
    constexpr void Put16(std::uint16_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    constexpr void Put32(std::uint32_t v) {
        Put16(static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }
    constexpr void PutText(std::u16string_view text) {
        for (char16_t c : text) {
            Put16(static_cast<std::uint16_t>(c));
        }
        Put16(0);
    }
    constexpr void Align4() {
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0);
        }
    }
    // Starts a node on a 4-byte boundary and writes its header and key; returns its start.
    constexpr std::size_t Begin(std::u16string_view key, std::size_t valueLength, bool text) {
        Align4();
        const std::size_t start = bytes_.size();
        Put16(0); // wLength, patched by End
        Put16(Narrow(valueLength));
        Put16(text ? 1 : 0);
        PutText(key);
        Align4();
        return start;
    }
    constexpr void End(std::size_t start) {
        const std::uint16_t length = Narrow(bytes_.size() - start);
        bytes_[start] = static_cast<std::uint8_t>(length & 0xFF);
        bytes_[start + 1] = static_cast<std::uint8_t>(length >> 8);
    }
    constexpr std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    static constexpr std::uint16_t Narrow(std::size_t v) {
        if (v > 0xFFFF) {
            throw std::length_error("version block node longer than 65535 bytes");
        }
        return static_cast<std::uint16_t>(v);
    }
    std::vector<std::uint8_t> bytes_;
};

} // namespace detail

// The block's bytes. Throws std::length_error when a node outgrows its 16-bit length.
constexpr std::vector<std::uint8_t> BuildVersionBlock(const TVersionBlockData& data) {
    detail::BlockWriter w;
    const std::size_t root =
        w.Begin(u"VS_VERSION_INFO", data.FixedInfo ? kFixedFileInfoSize : 0, false);
    if (data.FixedInfo) {
        const VS_FIXEDFILEINFO& f = *data.FixedInfo;
        for (std::uint32_t v :
             {f.dwSignature, f.dwStrucVersion, f.dwFileVersionMS, f.dwFileVersionLS,
              f.dwProductVersionMS, f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags,
              f.dwFileOS, f.dwFileType, f.dwFileSubtype, f.dwFileDateMS, f.dwFileDateLS}) {
            w.Put32(v);
        }
    }
    if (!data.StringTables.empty()) {
        const std::size_t info = w.Begin(u"StringFileInfo", 0, true);
        for (const TVersionStringTable& table : data.StringTables) {
            const std::size_t t = w.Begin(table.Name, 0, true);
            for (const TVersionString& s : table.Strings) {
                // The length counts the terminating zero, so an empty value reports 1.
                const std::size_t node = w.Begin(s.Key, s.Value.size() + 1, true);
                w.PutText(s.Value);
                w.End(node);
            }
            w.End(t);
        }
        w.End(info);
    }
    if (data.Translation) {
        const std::size_t var = w.Begin(u"VarFileInfo", 0, true);
        const std::size_t tr = w.Begin(u"Translation", data.Translation->size() * 2, false);
        for (std::uint16_t v : *data.Translation) {
            w.Put16(v);
        }
        w.End(tr);
        w.End(var);
    }
    w.End(root);
    return w.Take();
}

constexpr std::size_t VersionBlockSize(const TVersionBlockData& data) {
    return BuildVersionBlock(data).size();
}

// The block as a fixed array, for a constant made at compile time:
//   constexpr auto block = MakeVersionBlock<VersionBlockSize(data)>(data);
template <std::size_t N>
constexpr std::array<std::uint8_t, N> MakeVersionBlock(const TVersionBlockData& data) {
    const std::vector<std::uint8_t> bytes = BuildVersionBlock(data);
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i) {
        out[i] = bytes[i];
    }
    return out;
}

} // namespace os
