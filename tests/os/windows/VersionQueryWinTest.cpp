// Values of a real version block found by the system's VerQueryValueW: a system library's
// VERSIONINFO, read as the about box reads the program's own.
#include "platform/os/VersionInfo.h"
#include "platform/os/windows/WinPath.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

// The system's names for its wide calls would replace the layer's own.
#undef GetFileVersionInfoSize
#undef GetFileVersionInfo
#undef VerQueryValue

namespace {

TEST(VersionQueryOnWindows, FixedInfoTranslationAndTextsOfARealBlock) {
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string library = os::BytesFromWide(std::wstring_view(system, n)) + "\\kernel32.dll";

    const std::uint32_t size = os::GetFileVersionInfoSize(library);
    ASSERT_GT(size, 0u);
    std::vector<std::byte> block(size);
    ASSERT_TRUE(os::GetFileVersionInfo(library, size, block.data()));

    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(os::VerQueryValue(block, "\\", value, length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwSignature, 0xFEEF04BDu);

    ASSERT_TRUE(os::VerQueryValue(block, "\\VarFileInfo\\Translation", value, length));
    ASSERT_GE(length, 4u);
    const auto* pair = static_cast<const std::uint16_t*>(value);
    char table[9];
    std::snprintf(table, sizeof table, "%04x%04x", pair[0], pair[1]);

    const std::string key = std::string("\\StringFileInfo\\") + table + "\\FileVersion";
    ASSERT_TRUE(os::VerQueryValue(block, key, value, length)) << key;
    ASSERT_GT(length, 1u);
    const auto* text = static_cast<const wchar_t*>(value);
    EXPECT_NE(text[0], L'\0');
    // Keys compare without regard to case, as the system compares them.
    const void* again = nullptr;
    std::uint32_t againLength = 0;
    ASSERT_TRUE(os::VerQueryValue(
        block, std::string("\\stringfileinfo\\") + table + "\\FILEVERSION", again, againLength));
    EXPECT_EQ(again, value);
    EXPECT_EQ(againLength, length);

    EXPECT_FALSE(os::VerQueryValue(block, std::string("\\StringFileInfo\\") + table + "\\NoSuchKey",
                                   value, length));
    EXPECT_FALSE(
        os::VerQueryValue(std::span<const std::byte>(block.data(), 4), "\\", value, length))
        << "a block shorter than its header";
}

} // namespace
