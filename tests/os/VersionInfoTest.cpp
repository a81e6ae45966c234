/*
 * Checks the lookup of values in version blocks and the reading of such blocks out of executables.
 * Blocks built by TestVersionBlock go straight to VerQueryValue, or MakeElf wraps them in a small
 * ELF file that the reader opens again, size first and bytes second. A found value is a pointer
 * into the caller's block, so the block has to stay alive and unchanged while the value is used.
 * The last test swaps the process-wide source for a fake and expects the real one back afterwards.
 */
#include "platform/os/VersionInfo.h"

#include "tests/support/FakeVersionInfo.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::TestVersionBlock;

// The span only borrows the vector's bytes, so the vector must outlive it and must not be resized
// meanwhile.
std::span<const std::byte> Bytes(const std::vector<std::uint8_t>& v) {
    return std::as_bytes(std::span(v));
}

// The text a query finds, or "<fail>".
std::u16string QueryText(const std::vector<std::uint8_t>& block, std::string_view path,
                         std::uint32_t* lengthOut = nullptr) {
    const void* value = nullptr;
    std::uint32_t length = 0;
    // On a miss lengthOut keeps what the caller put there.
    if (!os::VerQueryValue(Bytes(block), path, value, length)) {
        return u"<fail>";
    }
    if (lengthOut != nullptr) {
        *lengthOut = length;
    }
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), value, length * sizeof(char16_t));
    return text.substr(0, text.find(u'\0'));
}

// Reads 32 bits at a byte offset. Copying them out avoids any demand on the alignment of the
// pointer.
std::uint32_t Word(const void* p, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const unsigned char*>(p) + offset, sizeof v);
    return v;
}

TEST(VersionBlock, QueriesFindEveryKindOfValue) {
    const std::vector<std::uint8_t> block = TestVersionBlock{.FileFlags = 0x21}.Build();
    ASSERT_EQ(block.size() % 4, 0u);
    // The block opens with its own total length as a 16-bit little-endian word, so bytes 0x34 0x02
    // would mean 0x0234, or 564 bytes.
    EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));

    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(os::VerQueryValue(Bytes(block), "\\", value, length));
    // The fixed information is thirteen 32-bit fields, 13 * 4 = 52 bytes. Its length is given in
    // bytes, unlike that of the texts.
    EXPECT_EQ(length, 52u);
    EXPECT_EQ(Word(value, 0), 0xFEEF04BDu);
    EXPECT_EQ(Word(value, os::kFileFlagsOffset), 0x21u);

    ASSERT_TRUE(os::VerQueryValue(Bytes(block), "\\VarFileInfo\\Translation", value, length));
    EXPECT_EQ(length, 4u);
    // The value is two 16-bit words, 0x0C09 and then 0x04E4. Read as one little-endian number the
    // second word lands on top, while the string table's key 0C0904E4 spells them in stored order.
    EXPECT_EQ(Word(value, 0), 0x04E40C09u);

    struct Case {
        const char* path;
        std::u16string text;
        std::uint32_t length;
    };
    // Lengths include the terminator: "Tarnwell" is 8 + 1 = 9 and a present but empty text is 1,
    // while a node with no value is 0. Doubled backslashes count as one separator, and a path that
    // goes on below a text finds nothing.
    const Case cases[] = {
        {"\\StringFileInfo\\0C0904E4\\FileVersion", u"1.0.0.0", 8},
        {"\\StringFileInfo\\0C0904E4\\CompanyName", u"Tarnwell", 9},
        {"\\StringFileInfo\\0C0904E4\\Comments", u"", 1},           // present but empty
        {"\\stringfileinfo\\0c0904e4\\fileversion", u"1.0.0.0", 8}, // keys ignore case
        {"\\StringFileInfo\\\\0C0904E4\\\\FileVersion", u"1.0.0.0", 8},
        {"\\StringFileInfo", u"", 0}, // a node without a value
        {"\\StringFileInfo\\0C0904E4\\Missing", u"<fail>", 0},
        {"\\StringFileInfo\\040904B0\\FileVersion", u"<fail>", 0},
        {"\\StringFileInfo\\0C0904E4\\FileVersion\\More", u"<fail>", 0},
        {"\\Nothing", u"<fail>", 0},
    };
    for (const Case& c : cases) {
        std::uint32_t len = 0;
        EXPECT_EQ(QueryText(block, c.path, &len), c.text) << c.path;
        // A failed query promises no length, so the 0 in the "<fail>" rows is not compared.
        if (c.text != u"<fail>") {
            EXPECT_EQ(len, c.length) << c.path;
        }
    }
}

TEST(VersionBlock, OptionalPartsCanBeLeftOut) {
    TestVersionBlock spec;
    spec.HasFixedInfo = false;
    spec.HasTranslation = false;
    const auto block = spec.Build();
    const void* value = nullptr;
    // Starts at a value no answer here has, so the 0 expected below must have been written by the
    // call. A root without fixed information is still found; it is just empty.
    std::uint32_t length = 99;
    ASSERT_TRUE(os::VerQueryValue(Bytes(block), "\\", value, length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(os::VerQueryValue(Bytes(block), "\\VarFileInfo\\Translation", value, length));
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\0C0904E4\\FileVersion"), u"1.0.0.0");

    // A translation list of a single 16-bit word reports two bytes.
    spec.HasTranslation = true;
    spec.Translation = {0x0C09};
    const auto shortList = spec.Build();
    ASSERT_TRUE(os::VerQueryValue(Bytes(shortList), "\\VarFileInfo\\Translation", value, length));
    EXPECT_EQ(length, 2u);
}

TEST(VersionBlock, NonAsciiKeysMatchTheirUtf8Path) {
    TestVersionBlock spec;
    spec.Strings = {{u"Überschrift", u"Wert"}};
    const auto block = spec.Build();
    // The literal is split because a \x escape takes every hex digit that follows: "\x9C" directly
    // before "be" would swallow both letters.
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\0C0904E4\\\xC3\x9C"
                               "berschrift"),
              u"Wert");
    // Matching ignores case but not accents, so a plain U does not find the key.
    EXPECT_EQ(QueryText(block, "\\StringFileInfo\\0C0904E4\\Uberschrift"), u"<fail>");
}

TEST(VersionBlock, BuilderRefusesNodesOverSixtyFourKilobytes) {
    TestVersionBlock spec;
    spec.Strings = {{u"Comments", std::u16string(40000, u'x')}};
    // 40000 UTF-16 units take 80000 bytes, more than the 65535 a 16-bit length can hold. The
    // builder must throw, as a wrapped length would describe a smaller node than the one written.
    EXPECT_THROW(spec.Build(), std::length_error);
}

// Every shortened or damaged copy must be refused or answered from inside the block;
// under AddressSanitizer a read past the exact-size copy fails the test.
TEST(VersionBlock, MalformedBlocksAreNeverReadOutside) {
    const auto good = TestVersionBlock{}.Build();
    const char* paths[] = {"\\", "\\VarFileInfo\\Translation",
                           "\\StringFileInfo\\0C0904E4\\FileVersion",
                           "\\StringFileInfo\\0C0904E4\\Comments"};
    // Runs the queries on a heap copy of exactly the given size, so there is no spare capacity
    // behind it to hide an overrun. A failed assertion leaves only this lambda, and the loops
    // below carry on with the next variant.
    auto probe = [&](const std::vector<std::uint8_t>& bytes) {
        auto copy = std::make_unique<std::byte[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(copy.get()));
        const std::span<const std::byte> block(copy.get(), bytes.size());
        for (const char* p : paths) {
            const void* value = nullptr;
            std::uint32_t length = 0;
            // Success alone says nothing about the pointer when the length is 0, so only values
            // with content are checked against the block's bounds.
            if (os::VerQueryValue(block, p, value, length) && length > 0) {
                const auto* v = static_cast<const std::byte*>(value);
                ASSERT_GE(v, block.data());
                // Text lengths count two-byte units and the others count bytes. Without the factor
                // a text of 8 units would be checked for 8 bytes instead of the 16 it spans.
                const std::size_t unit =
                    std::string_view(p).find("StringFileInfo") != std::string_view::npos ? 2 : 1;
                ASSERT_LE(v + length * unit, block.data() + block.size()) << p;
            }
        }
    };
    // Cuts the block at each length from 0 to one byte short of whole, so the cut falls inside
    // headers, keys, padding and values alike.
    for (std::size_t n = 0; n < good.size(); ++n) {
        probe(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    }
    // Changes one byte at a time. Where the byte belongs to a length, the three values make it too
    // small, large or as large as that byte can be.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            auto bad = good;
            bad[i] = v;
            probe(bad);
        }
    }
}

// A minimal ELF file: the header, the section-name table and, if given, a version section.
std::string MakeElf(const std::vector<std::uint8_t>& block, bool withSection = true,
                    std::uint64_t sectionSizeExtra = 0, std::uint64_t sectionOffsetExtra = 0) {
    // The size is passed because the text starts with a zero byte, which would otherwise end it at
    // once. It is 1 + 9 + 1 + 16 + 1 = 28 bytes, so the two names start at offsets 1 and 11, the
    // values sh_name gets below.
    const std::string names = std::string("\0.shstrtab\0.vs_version_info\0", 28);
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shentsize = sizeof(Elf64_Shdr);
    // Without the section the block's bytes are still in the file, but no header points to them.
    eh.e_shnum = withSection ? 3 : 2;
    eh.e_shstrndx = 1;
    const std::uint64_t namesAt = sizeof eh;
    // Rounds up to a multiple of 4 for the block and of 8 for the header table. The names end at
    // 64 + 28 = 92, already a multiple of 4; a block of 104 bytes then ends at 196, and the
    // headers start at 200.
    const std::uint64_t blockAt = (namesAt + names.size() + 3) & ~std::uint64_t{3};
    eh.e_shoff = (blockAt + block.size() + 7) & ~std::uint64_t{7};
    // Entry 0 stays all zero, as ELF reserves the first section header. That puts the name table
    // at index 1, which e_shstrndx refers to.
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = namesAt;
    sh[1].sh_size = names.size();
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_PROGBITS;
    // The extras falsify only what the header claims; the block itself stays at blockAt with its
    // real size.
    sh[2].sh_offset = blockAt + sectionOffsetExtra;
    sh[2].sh_size = block.size() + sectionSizeExtra;
    // The file is first made exactly e_shoff bytes long, so the headers appended at the end land
    // at the offset the ELF header names. The gaps left by rounding remain zero.
    std::string file(eh.e_shoff, '\0');
    std::memcpy(file.data(), &eh, sizeof eh);
    std::memcpy(file.data() + namesAt, names.data(), names.size());
    std::memcpy(file.data() + blockAt, block.data(), block.size());
    file.append(reinterpret_cast<const char*>(sh), eh.e_shnum * sizeof(Elf64_Shdr));
    return file;
}

TEST(ExecutableVersionInfo, ReadsTheVersionSectionOfAnElfFile) {
    test::TTempTree tree;
    const auto block = TestVersionBlock{.FileFlags = 0x09}.Build();
    tree.File("with", MakeElf(block));
    os::TExecutableVersionInfo reader;
    const std::string path = tree.Path("with");
    ASSERT_EQ(reader.InfoSize(path), block.size());
    std::vector<std::uint8_t> read(block.size());
    ASSERT_TRUE(reader.ReadInfo(path, static_cast<std::uint32_t>(read.size()), read.data()));
    EXPECT_EQ(read, block);

    // A smaller buffer gets the first bytes only.
    std::vector<std::uint8_t> head(10, 0xAA);
    // The buffer holds 10 bytes but only 8 are offered. The 0xAA behind them shows whether the
    // call writes past the size it was given.
    ASSERT_TRUE(reader.ReadInfo(path, 8, head.data()));
    EXPECT_TRUE(std::equal(head.begin(), head.begin() + 8, block.begin()));
    EXPECT_EQ(head[8], 0xAA);
}

TEST(ExecutableVersionInfo, FilesWithoutAUsableBlockHaveNone) {
    test::TTempTree tree;
    const auto block = TestVersionBlock{}.Build();
    tree.File("plain.txt", "not an executable at all, just some text");
    tree.File("nosection", MakeElf(block, false));
    tree.File("beyond", MakeElf(block, true, 0, 4096));   // section lies past the end
    tree.File("toolong", MakeElf(block, true, 1u << 30)); // section longer than the file
    auto shortSection = block;
    // Raises the length the block claims for itself, while the section header still gives the real
    // size.
    shortSection[0] = static_cast<std::uint8_t>(shortSection[0] + 8); // wLength past section
    tree.File("shortsection", MakeElf(shortSection));
    const std::string whole = MakeElf(block);
    // The section headers come last in the file, so losing 10 bytes cuts into the final one, the
    // version section's.
    tree.File("truncated", whole.substr(0, whole.size() - 10)); // headers cut off
    tree.Folder("folder");
    os::TExecutableVersionInfo reader;
    for (const char* name : {"plain.txt", "nosection", "beyond", "toolong", "shortsection",
                             "truncated", "folder", "missing"}) {
        // The two calls are checked separately: ReadInfo has to refuse by itself, even with a
        // buffer large enough for the block.
        EXPECT_EQ(reader.InfoSize(tree.Path(name)), 0u) << name;
        std::vector<std::uint8_t> buffer(block.size());
        EXPECT_FALSE(reader.ReadInfo(tree.Path(name), static_cast<std::uint32_t>(buffer.size()),
                                     buffer.data()))
            << name;
    }
}

// Every executable that links the program's code carries the program's block, this test
// program too, so the running executable's block is the program's.
TEST(ExecutableVersionInfo, TheProgramsOwnBlock) {
    os::TExecutableVersionInfo reader;
    // On Linux this path leads to the file of the running process, wherever the test program was
    // built.
    const std::uint32_t size = reader.InfoSize("/proc/self/exe");
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(reader.ReadInfo("/proc/self/exe", size, block.data()));

    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(os::VerQueryValue(Bytes(block), "\\VarFileInfo\\Translation", value, length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(Word(value, 0), 0x04E40C09u);
    ASSERT_TRUE(os::VerQueryValue(Bytes(block), "\\", value, length));
    ASSERT_EQ(length, 52u);
    // The version is packed as two 16-bit halves per word, so 0x00010000 is 1 in the upper half
    // and 0 in the lower.
    EXPECT_EQ(Word(value, 8), 0x00010000u);  // file version 1.0
    EXPECT_EQ(Word(value, 12), 0x00000000u); // .0.0
    EXPECT_EQ(Word(value, os::kFileFlagsOffset), 0u);

    const std::pair<const char*, std::u16string> values[] = {
        {"FileVersion", u"1.0.0.0"},   {"ProductVersion", u"1.0.0.0"},
        {"CompanyName", u"Tarnwell"},  {"FileDescription", u"Dormavik"},
        {"InternalName", u"Dormavik"}, {"LegalCopyright", u""},
        {"LegalTrademarks", u""},      {"OriginalFilename", u""},
        {"ProductName", u""},          {"Comments", u""},
    };
    for (const auto& [key, text] : values) {
        std::uint32_t len = 0;
        EXPECT_EQ(QueryText(block, std::string("\\StringFileInfo\\0C0904E4\\") + key, &len), text)
            << key;
        // An empty text must still be present with its terminator, giving length 1. A missing key
        // would give "<fail>" instead.
        EXPECT_EQ(len, text.size() + 1) << key;
    }
}

TEST(VersionInfoSource, InstalledSourceAnswersTheCalls) {
    EXPECT_NE(dynamic_cast<os::TExecutableVersionInfo*>(&os::VersionInfoSource()), nullptr);
    {
        // Constructing the fake makes it the installed source, and the end of this scope puts the
        // reader of real files back. Code that keeps a reference to the fake past the scope would
        // be left with a dead object.
        test::FakeVersionInfo fake;
        EXPECT_EQ(&os::VersionInfoSource(), &fake);
        EXPECT_EQ(os::GetFileVersionInfoSize("/x"), TestVersionBlock{}.Build().size());
        fake.SetFailReads(true);
        std::vector<std::uint8_t> buffer(16);
        EXPECT_FALSE(os::GetFileVersionInfo("/x", 16, buffer.data()));
        // A read that fails is counted like any other, so one size call and one read call are
        // expected.
        EXPECT_EQ(fake.SizeCalls, 1);
        EXPECT_EQ(fake.ReadCalls, 1);
    }
    EXPECT_NE(dynamic_cast<os::TExecutableVersionInfo*>(&os::VersionInfoSource()), nullptr);
}

} // namespace
