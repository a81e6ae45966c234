#include "platform/os/VersionInfo.h"

#include "platform/os/UniqueFd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "version blocks are little-endian and their texts are handed out in place");

namespace os {

namespace {

IVersionInfoSource* installed = nullptr;

// Sanity bounds for what an ELF file may ask us to read.
constexpr std::uint64_t kMaxSections = 1u << 16;
constexpr std::uint64_t kMaxNames = 1u << 24;

bool ReadAt(int fd, std::uint64_t offset, void* out, std::uint64_t count, std::uint64_t fileSize) {
    if (offset > fileSize || count > fileSize - offset) {
        return false;
    }
    auto* p = static_cast<unsigned char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n <= 0) {
            return false;
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// Where the version section lies in the file.
struct SectionPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

template <class Ehdr, class Shdr>
bool FindVersionSection(int fd, std::uint64_t fileSize, SectionPlace& place) {
    Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh, fileSize) || eh.e_shoff == 0 ||
        eh.e_shentsize != sizeof(Shdr)) {
        return false;
    }
    std::uint64_t count = eh.e_shnum;
    std::uint64_t names = eh.e_shstrndx;
    if (count == 0 || names == SHN_XINDEX) {
        // Large counts live in the first section header.
        Shdr first;
        if (!ReadAt(fd, eh.e_shoff, &first, sizeof first, fileSize)) {
            return false;
        }
        if (count == 0) {
            count = first.sh_size;
        }
        if (names == SHN_XINDEX) {
            names = first.sh_link;
        }
    }
    if (count == 0 || count > kMaxSections || names >= count) {
        return false;
    }
    std::vector<Shdr> sections(count);
    if (!ReadAt(fd, eh.e_shoff, sections.data(), count * sizeof(Shdr), fileSize)) {
        return false;
    }
    const Shdr& strtab = sections[names];
    if (strtab.sh_type != SHT_STRTAB || strtab.sh_size == 0 || strtab.sh_size > kMaxNames) {
        return false;
    }
    std::vector<char> text(strtab.sh_size + 1, '\0');
    if (!ReadAt(fd, strtab.sh_offset, text.data(), strtab.sh_size, fileSize)) {
        return false;
    }
    for (const Shdr& s : sections) {
        if (s.sh_name >= strtab.sh_size || s.sh_type != SHT_PROGBITS) {
            continue;
        }
        if (std::strcmp(text.data() + s.sh_name, kVersionSectionName) == 0) {
            place.offset = s.sh_offset;
            place.size = s.sh_size;
            return place.offset <= fileSize && place.size <= fileSize - place.offset;
        }
    }
    return false;
}

// The block's place and its length (the root node's wLength), or false.
bool LocateBlock(const std::string& path, TUniqueFd& fd, std::uint64_t& offset,
                 std::uint32_t& length) {
    fd = TUniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    unsigned char ident[EI_NIDENT];
    if (!ReadAt(fd.Get(), 0, ident, sizeof ident, fileSize) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB) {
        return false;
    }
    SectionPlace place;
    const bool found = ident[EI_CLASS] == ELFCLASS64
                           ? FindVersionSection<Elf64_Ehdr, Elf64_Shdr>(fd.Get(), fileSize, place)
                       : ident[EI_CLASS] == ELFCLASS32
                           ? FindVersionSection<Elf32_Ehdr, Elf32_Shdr>(fd.Get(), fileSize, place)
                           : false;
    unsigned char head[2];
    if (!found || place.size < 6 || !ReadAt(fd.Get(), place.offset, head, 2, fileSize)) {
        return false;
    }
    const std::uint32_t wLength = head[0] | (static_cast<std::uint32_t>(head[1]) << 8);
    if (wLength < 6 || wLength > place.size) {
        return false;
    }
    offset = place.offset;
    length = wLength;
    return true;
}

// One node of a block, as byte offsets from the block's start.
struct Node {
    std::size_t end = 0;
    std::size_t keyStart = 0;
    std::size_t keyChars = 0;
    std::uint16_t valueLength = 0;
    bool text = false;
    std::size_t valueStart = 0;
    std::size_t childrenStart = 0;
};

std::uint16_t Get16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) |
                                      (std::to_integer<unsigned>(b[at + 1]) << 8));
}

constexpr std::size_t Align4(std::size_t v) {
    return (v + 3) & ~std::size_t{3};
}

// Reads the node at start, which must end by limit.
bool ReadNode(std::span<const std::byte> b, std::size_t start, std::size_t limit, Node& n) {
    if (limit > b.size() || start > limit || limit - start < 6) {
        return false;
    }
    const std::size_t length = Get16(b, start);
    if (length < 6 || length > limit - start) {
        return false;
    }
    n.end = start + length;
    n.valueLength = Get16(b, start + 2);
    const std::uint16_t type = Get16(b, start + 4);
    if (type > 1) {
        return false;
    }
    n.text = type == 1;
    n.keyStart = start + 6;
    std::size_t at = n.keyStart;
    while (true) {
        if (n.end - at < 2) {
            return false; // key without its terminating zero
        }
        if (Get16(b, at) == 0) {
            break;
        }
        at += 2;
    }
    n.keyChars = (at - n.keyStart) / 2;
    n.valueStart = std::min(Align4(at + 2), n.end);
    const std::size_t valueBytes = n.text ? std::size_t{n.valueLength} * 2 : n.valueLength;
    if (valueBytes > n.end - n.valueStart) {
        return false;
    }
    n.childrenStart = std::min(Align4(n.valueStart + valueBytes), n.end);
    return true;
}

// The node's UTF-16 key as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string KeyText(std::span<const std::byte> b, const Node& n) {
    std::string out;
    for (std::size_t i = 0; i < n.keyChars; ++i) {
        std::uint32_t c = Get16(b, n.keyStart + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n.keyChars) {
            const std::uint32_t low = Get16(b, n.keyStart + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Keys compare with ASCII letters folded; the path is UTF-8.
bool KeyIs(std::span<const std::byte> b, const Node& n, std::string_view name) {
    const std::string key = KeyText(b, n);
    if (key.size() != name.size()) {
        return false;
    }
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (fold(key[i]) != fold(name[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::uint32_t TExecutableVersionInfo::InfoSize(const std::string& path) {
    TUniqueFd fd;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    return LocateBlock(path, fd, offset, length) ? length : 0;
}

bool TExecutableVersionInfo::ReadInfo(const std::string& path, std::uint32_t size, void* data) {
    TUniqueFd fd;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    if (data == nullptr || !LocateBlock(path, fd, offset, length)) {
        return false;
    }
    const std::uint32_t count = std::min(size, length);
    struct stat st {};
    return ::fstat(fd.Get(), &st) == 0 &&
           ReadAt(fd.Get(), offset, data, count, static_cast<std::uint64_t>(st.st_size));
}

IVersionInfoSource& VersionInfoSource() {
    static TExecutableVersionInfo reader;
    return installed != nullptr ? *installed : reader;
}

IVersionInfoSource* SetVersionInfoSource(IVersionInfoSource* source) {
    IVersionInfoSource* previous = installed;
    installed = source;
    return previous;
}

std::uint32_t GetFileVersionInfoSize(const std::string& path) {
    return VersionInfoSource().InfoSize(path);
}

bool GetFileVersionInfo(const std::string& path, std::uint32_t size, void* data) {
    return VersionInfoSource().ReadInfo(path, size, data);
}

bool VerQueryValue(std::span<const std::byte> block, std::string_view subBlock, const void*& value,
                   std::uint32_t& length) {
    Node node;
    if (!ReadNode(block, 0, block.size(), node)) {
        return false;
    }
    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        if (subBlock[pos] == '\\') {
            ++pos;
            continue;
        }
        const std::size_t stop = std::min(subBlock.find('\\', pos), subBlock.size());
        const std::string_view name = subBlock.substr(pos, stop - pos);
        pos = stop;
        bool found = false;
        for (std::size_t at = node.childrenStart; at + 6 <= node.end;) {
            Node child;
            if (!ReadNode(block, at, node.end, child)) {
                return false;
            }
            if (KeyIs(block, child, name)) {
                node = child;
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found) {
            return false;
        }
    }
    static constexpr char16_t kEmpty[1] = {0};
    if (node.text && node.valueLength == 0) {
        value = kEmpty;
    } else {
        value = block.data() + node.valueStart;
    }
    length = node.valueLength;
    return true;
}

} // namespace os
