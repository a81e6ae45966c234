// The registry class on Windows: the system's own registry under HKEY_CURRENT_USER, read
// back both through the class and through the system's calls.
#include "platform/rtl/Registry.h"

#include <QString>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

using vcl::ERegistryException;
using vcl::TRegistry;

// The leading backslash makes the path absolute for the class: a name without one opens below the
// current key, and CurrentPath gives the path back without it.
const QString kKey = "\\Software\\Tarnwell\\DormavikRegistryTest";
// The same key for the system's calls, which take it relative to HKEY_CURRENT_USER. Keep it in
// step with kKey, or the cleanup clears a different key.
const wchar_t* const kSystemKey = L"Software\\Tarnwell\\DormavikRegistryTest";

class RegistryWinTest : public ::testing::Test {
protected:
    // Clears what an interrupted run left behind, since the first test needs the key to be
    // missing. The result is ignored because usually nothing is there to delete.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSystemKey); }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSystemKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kSystemKey);
    }
    // Creates the key when it is missing, so a test can call this before it has a TRegistry.
    // `size` counts bytes, with a text's terminator. A failed ASSERT returns from this helper, not
    // from the calling test.
    static void SetSystemValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSystemKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // EXPECT and not ASSERT, so that the key is still closed when the write fails.
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(RegistryWinTest, ValuesAreTheSystemsDwordsAndTexts) {
    {
        // The inner scope destroys this object before the system's calls read the values.
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(kKey, false)) << "a missing key is not made without create";
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Tarnwell\\DormavikRegistryTest");
        reg.WriteBool("WindowMaximised", true);
        reg.WriteInteger("Left", -7);
        reg.WriteString("Note", QString::fromUtf16(u"caf\u00e9 \u65e5\u672c"));
    }
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    // RRF_RT_ANY accepts whatever type is stored, so the check of `type` below tests what the
    // class really wrote.
    ASSERT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, kSystemKey, L"Left", RRF_RT_ANY, &type, &value, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(static_cast<int>(value), -7);
    wchar_t text[32] = {};
    // The call above left the DWORD's size of 4 here, so the size is set again, in bytes: 32
    // characters are 64.
    size = sizeof text;
    ASSERT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, kSystemKey, L"Note", RRF_RT_REG_SZ, &type, text, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(QString::fromWCharArray(text), QString::fromUtf16(u"caf\u00e9 \u65e5\u672c"));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_TRUE(reg.ReadBool("WindowMaximised"));
    EXPECT_EQ(reg.ReadInteger("Left"), -7);
    EXPECT_TRUE(reg.ValueExists("note")) << "names compare without case";
    EXPECT_FALSE(reg.ValueExists("Top"));
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    EXPECT_TRUE(reg.DeleteValue("Left"));
    EXPECT_FALSE(reg.ValueExists("Left"));
}

// Each value holds 25 in a form that is not a four-byte DWORD: text, five bytes and eight bytes.
// The first four bytes of "Wide" alone would read as 25, so a reader that cut the value short
// would be caught.
TEST_F(RegistryWinTest, ValuesOfAnotherTypeOrSizeRaise) {
    const wchar_t text[] = L"25";
    SetSystemValue(L"Text", REG_SZ, text, sizeof text);
    const unsigned char wide[5] = {25, 0, 0, 0, 0};
    SetSystemValue(L"Wide", REG_BINARY, wide, sizeof wide);
    const unsigned long long qword = 25;
    SetSystemValue(L"Qword", REG_QWORD, &qword, sizeof qword);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    for (const char* name : {"Text", "Wide", "Qword"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(reg.ReadInteger(name), ERegistryException);
    }
    EXPECT_EQ(reg.ReadString("Text"), "25");
}

TEST_F(RegistryWinTest, NoOpenKeyAndOtherRootsFail) {
    TRegistry reg;
    EXPECT_THROW(reg.WriteInteger("Top", 1), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Top"), ERegistryException);
    reg.SetRootKey(0x80000002u); // the local machine (a macro of the system's here)
    EXPECT_FALSE(reg.OpenKey("\\Software", false)) << "only the user's own keys";
}

TEST_F(RegistryWinTest, RelativeKeysAndDeleteKeyTakeTheSubtree) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    ASSERT_TRUE(reg.OpenKey("Inner\\Deeper", true)) << "relative to the open key";
    EXPECT_EQ(reg.CurrentPath(), "Software\\Tarnwell\\DormavikRegistryTest\\Inner\\Deeper");
    reg.WriteInteger("Top", 3);
    // A leading backslash starts from the root again, although Inner\Deeper is the open key.
    EXPECT_TRUE(reg.KeyExists(kKey + "\\Inner\\Deeper"));
    EXPECT_TRUE(reg.DeleteKey(kKey + "\\Inner"));
    EXPECT_FALSE(reg.HasCurrentKey()) << "the open key was inside";
    EXPECT_FALSE(reg.KeyExists(kKey + "\\Inner"));
    EXPECT_TRUE(reg.KeyExists(kKey));
}

} // namespace
