// The version block of an ELF executable: the content of its ".vs_version_info" section.
#include "platform/os/UniqueFd.h"
#include "platform/os/VersionInfo.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace os {

namespace {

// Sanity bounds for what an ELF file may ask us to read.
constexpr std::uint64_t kMaxSections = 1u << 16;
// Sizes come from the file itself, so this limits the name table's buffer to 16 MiB plus its
// terminator.
constexpr std::uint64_t kMaxNames = 1u << 24;

// Reads exactly `count` bytes or fails. The range is checked by subtraction because offset + count
// could overflow: with a file of 100 bytes and offset 90, a count of 20 exceeds the 10 left and is
// refused.
bool ReadAt(int fd, std::uint64_t offset, void* out, std::uint64_t count, std::uint64_t fileSize) {
    if (offset > fileSize || count > fileSize - offset) {
        return false;
    }
    auto* p = static_cast<unsigned char*>(out);
    while (count > 0) {
        // pread may return less than asked, hence the loop. A result of 0 means the file ended
        // early, and counts as failure.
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

// One body serves both ELF classes, whose headers share field names but not widths. The headers
// are read straight into the structs, so LocateBlock checks class and byte order first, and the
// entry size must equal Shdr's.
template <class Ehdr, class Shdr>
bool FindVersionSection(int fd, std::uint64_t fileSize, SectionPlace& place) {
    Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh, fileSize) || eh.e_shoff == 0 ||
        eh.e_shentsize != sizeof(Shdr)) {
        return false;
    }
    std::uint64_t count = eh.e_shnum;
    std::uint64_t names = eh.e_shstrndx;
    // Section numbers from 0xff00 up are reserved, so a file with 65,300 sections stores 0 in
    // e_shnum and the real count in the first header's sh_size.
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
    // The cap bounds the allocation below, and names < count keeps sections[names] inside the
    // vector.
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
    // The extra zero byte ends the last name even if the table does not, so strcmp stays inside
    // the buffer.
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
    // The open descriptor goes back to the caller, so ReadInfo reads from the very file that was
    // checked, even if the path is replaced meanwhile.
    fd = TUniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    // These first bytes have the same layout in both classes, so they can be read before the
    // header type is chosen.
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
    // The length is little-endian and put together bytewise: 0x34, 0x03 gives 0x0334, or 820. It
    // may be less than the section's size, and what follows the block is then ignored.
    const std::uint32_t wLength = head[0] | (static_cast<std::uint32_t>(head[1]) << 8);
    if (wLength < 6 || wLength > place.size) {
        return false;
    }
    offset = place.offset;
    length = wLength;
    return true;
}

} // namespace

// A result of 0 means no usable block, and cannot be mistaken for a length, since LocateBlock
// refuses those under 6.
std::uint32_t TExecutableVersionInfo::InfoSize(const std::string& path) {
    TUniqueFd fd;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    return LocateBlock(path, fd, offset, length) ? length : 0;
}

// The block is located afresh, so its length may differ from an earlier InfoSize. The smaller of
// `size` and that length is copied: a short buffer gets a truncated block and still true, and a
// longer one keeps its remaining bytes unchanged.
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

} // namespace os
