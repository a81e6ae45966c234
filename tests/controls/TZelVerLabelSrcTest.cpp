/*
 * Checks how a label turns a program's version block into its caption. A fake reader supplies
 * blocks built in memory and counts the size and read calls, so the tests can tell a recomputed
 * caption from a stored one. The label reads in its constructor already, so a fake has to be in
 * place before the label is made. Caption text depends on four settings: the member, the key, the
 * prefix and the language table. Setting a member installs its key and prefix, and setting a key
 * also sets the prefix, so the order of calls matters.
 */
#include "controls/TZelVerLabelSrc.h"

#include "platform/vcl/Application.h"
#include "tests/support/FakeVersionInfo.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

using test::FakeVersionInfo;
using test::TestVersionBlock;

class VersionLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The label asks the application for the name of the executable, so one must exist before
        // a label does.
        if (vcl::Application == nullptr) {
            app_ = std::make_unique<vcl::TApplication>();
        }
        owner_ = std::make_unique<vcl::TComponent>(nullptr);
    }
    // The owner frees the label, so tests keep a plain pointer. A label deleted by hand leaves its
    // owner early.
    TVersionLabel* NewLabel() { return new TVersionLabel(owner_.get()); }

    std::unique_ptr<vcl::TApplication> app_;
    std::unique_ptr<vcl::TComponent> owner_;
};

TEST_F(VersionLabelTest, FreshLabelShowsTheFileVersion) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
    EXPECT_EQ(label->LangCharset(), "0C0904E4");
    EXPECT_EQ(label->VersionResource(), vrFileVersion);
    EXPECT_EQ(label->VersionResourceKey(), "FileVersion");
    EXPECT_EQ(label->InfoPrefix(), "File Version:");
    EXPECT_TRUE(label->ShowInfoPrefix());
    EXPECT_TRUE(label->Transparent());
    EXPECT_TRUE(label->AutoSize());
    EXPECT_FALSE(label->WordWrap());
    // The block is the running executable's.
    ASSERT_FALSE(fake.Paths.empty());
    EXPECT_EQ(fake.Paths.back(), QFile::encodeName(vcl::Application->ExeName()).toStdString());
    // ShowInfoPrefix, LangCharset, then the key's and the member's prefix each recompute.
    EXPECT_EQ(fake.SizeCalls, 4);
    EXPECT_EQ(fake.ReadCalls, 4);
}

// No fake here: the block comes from the test executable itself, which must therefore be built
// with this version and company name.
TEST_F(VersionLabelTest, ReadsTheRealBlockOfTheRunningProgram) {
    auto* label = NewLabel();
    EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
    EXPECT_EQ(label->LangCharset(), "0C0904E4");
    label->SetVersionResource(vrCompanyName);
    EXPECT_EQ(label->Caption(), "Company Name: Tarnwell");
}

TEST_F(VersionLabelTest, PrefixRules) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    label->SetShowInfoPrefix(false);
    EXPECT_EQ(label->Caption(), "1.0.0.0");
    label->SetShowInfoPrefix(true);
    label->SetInfoPrefix("");
    // The blank between prefix and value belongs to showing the prefix and not to its text, so an
    // empty prefix leaves a leading blank, while a hidden one leaves none.
    EXPECT_EQ(label->Caption(), " 1.0.0.0");
    EXPECT_EQ(label->VersionResourceKey(), "FileVersion");
}

TEST_F(VersionLabelTest, EveryMemberInstallsItsKeyAndPrefix) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    struct Case {
        TVersionResources member;
        const char* key;
        const char* caption;
    };
    // The strings absent from the fake's block give the "< No Version Info >" text. Flags is
    // different: having no flag set is a valid result and shows as nothing after the prefix.
    const Case cases[] = {
        {vrCompanyName, "CompanyName", "Company Name: Tarnwell"},
        {vrFileDescription, "FileDescription", "File Description: Dormavik"},
        {vrFileVersion, "FileVersion", "File Version: 1.0.0.0"},
        {vrInternalName, "InternalName", "Internal Name: Dormavik"},
        {vrLegalCopyright, "LegalCopyright", "Legal Copyright: < No Version Info >"},
        {vrOriginalFilename, "OriginalFilename", "Original Filename: < No Version Info >"},
        {vrProductName, "ProductName", "Product Name: < No Version Info >"},
        {vrProductVersion, "ProductVersion", "Product Version: 1.0.0.0"},
        {vrComments, "Comments", "Comments: < No Version Info >"},
        {vrFlags, "Flags", "Flags: "},
    };
    for (const Case& c : cases) {
        label->SetVersionResource(c.member);
        EXPECT_EQ(label->VersionResource(), c.member);
        EXPECT_EQ(label->VersionResourceKey(), c.key);
        EXPECT_EQ(label->Caption(), c.caption) << c.key;
    }
    // 10 is one past the last of the ten members. It is refused before anything is stored, so the
    // previous member remains.
    EXPECT_THROW(label->SetVersionResource(static_cast<TVersionResources>(10)), vcl::Exception);
    EXPECT_EQ(label->VersionResource(), vrFlags);
}

TEST_F(VersionLabelTest, FlagsText) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t mask;
        const char* caption;
    };
    // The names are joined from the lowest bit to the highest. 0x09 is 0x01 + 0x08, Debug Build
    // and Private Build, and 0x12 is 0x02 + 0x10, Pre-Release Build and InfoInferred.
    const Case cases[] = {
        {0x00, 0x3F, "Flags: "},
        {0x09, 0x3F, "Flags: Debug Build, Private Build"},
        {0x21, 0x3F, "Flags: Debug Build, Special Build"},
        {0x3F, 0x3F,
         "Flags: Debug Build, Pre-Release Build, Patched Build, Private Build, InfoInferred, "
         "Special Build"},
        {0x12, 0x3F, "Flags: Pre-Release Build, InfoInferred"},
        {0xFFC0, 0x3F, "Flags: "},          // other bits are ignored
        {0x01, 0x00, "Flags: Debug Build"}, // the mask is not applied
    };
    for (const Case& c : cases) {
        // The fake lives for one pass of the loop, so the label is built after it and deleted
        // before it goes.
        FakeVersionInfo fake(
            TestVersionBlock{.FileFlags = c.flags, .FileFlagsMask = c.mask}.Build());
        auto* label = NewLabel();
        label->SetVersionResource(vrFlags);
        EXPECT_EQ(label->Caption(), c.caption) << c.flags;
        label->SetShowInfoPrefix(false);
        // 7 is the length of "Flags: " with its blank, which is what hiding the prefix removes.
        EXPECT_EQ(label->Caption(), QString(c.caption).mid(7)) << c.flags;
        delete label;
    }
    // A block without fixed information has an empty flags text.
    FakeVersionInfo fake(TestVersionBlock{.HasFixedInfo = false}.Build());
    auto* label = NewLabel();
    label->SetVersionResource(vrFlags);
    EXPECT_EQ(label->Caption(), "Flags: ");
}

// Each failure has its own text, shown after the prefix in place of a value. The blocks in braces
// end one fake before the next is installed.
TEST_F(VersionLabelTest, FailuresShowInTheCaption) {
    {
        FakeVersionInfo fake(std::vector<std::uint8_t>{});
        EXPECT_EQ(NewLabel()->Caption(), "File Version: < No Data Available >");
        // A size of zero ends the attempt, so no read follows.
        EXPECT_EQ(fake.ReadCalls, 0);
    }
    {
        FakeVersionInfo fake;
        fake.SetFailReads(true);
        auto* label = NewLabel();
        EXPECT_EQ(label->Caption(), "File Version: < Error retrieving version info >");
        label->SetVersionResource(vrFlags);
        EXPECT_EQ(label->Caption(), "Flags: < Error retrieving version info >");
    }
    {
        FakeVersionInfo fake(TestVersionBlock{.HasTranslation = false}.Build());
        auto* label = NewLabel();
        EXPECT_EQ(label->Caption(), "File Version: < Error retrieving translation info >");
        // A failed lookup leaves "-1" in place, so the table still counts as unresolved.
        EXPECT_EQ(label->LangCharset(), "-1");
        // An explicit table is used as it is, without a translation lookup.
        label->SetLangCharset("040904B0");
        EXPECT_EQ(label->Caption(), "File Version: < Error retrieving version info >");
        label->SetLangCharset("0C0904E4");
        EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
    }
    {
        // A translation list shorter than one entry.
        TestVersionBlock block;
        // An entry is a pair of 16-bit numbers, language and character set. One number alone
        // counts as no translation.
        block.Translation = {0x0C09};
        FakeVersionInfo fake(block.Build());
        auto* label = NewLabel();
        EXPECT_EQ(label->Caption(), "File Version: < Error retrieving translation info >");
        EXPECT_EQ(label->LangCharset(), "-1");
    }
    {
        // The first translation entry names a table the block lacks.
        TestVersionBlock block;
        // Only the first pair is used. The second would name the table that exists, but it is not
        // tried after the first fails.
        block.Translation = {0x0409, 0x04B0, 0x0C09, 0x04E4};
        FakeVersionInfo fake(block.Build());
        auto* label = NewLabel();
        EXPECT_EQ(label->LangCharset(), "040904B0");
        EXPECT_EQ(label->Caption(), "File Version: < Error retrieving version info >");
    }
}

TEST_F(VersionLabelTest, TableNameIsFourUpperCaseHexDigitsEach) {
    TestVersionBlock block;
    // Each number is padded to four digits: 0x0007 gives "0007" and 0xFDE9 gives "FDE9". Without
    // the padding the name would not match the table set below, and the version would not be
    // found.
    block.Translation = {0x0007, 0xFDE9};
    block.Table = u"0007FDE9";
    FakeVersionInfo fake(block.Build());
    auto* label = NewLabel();
    EXPECT_EQ(label->LangCharset(), "0007FDE9");
    EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
}

TEST_F(VersionLabelTest, KeyBecomesThePrefix) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    label->SetVersionResourceKey("LegalTrademarks");
    // A free key is used as the prefix unchanged, with no colon, unlike the prefixes that come
    // with the members. The member itself is left as it was.
    EXPECT_EQ(label->InfoPrefix(), "LegalTrademarks");
    EXPECT_EQ(label->Caption(), "LegalTrademarks < No Version Info >");
    EXPECT_EQ(label->VersionResource(), vrFileVersion);

    // A key equal to the prefix already held is stored without a recomputation.
    label->SetInfoPrefix("CompanyName");
    // This caption was computed while the key was still LegalTrademarks. The new key changes
    // nothing on show until RefreshCaption, because recomputing hangs on a change of the prefix
    // and not of the key.
    EXPECT_EQ(label->Caption(), "CompanyName < No Version Info >");
    const int reads = fake.ReadCalls;
    label->SetVersionResourceKey("CompanyName");
    EXPECT_EQ(label->VersionResourceKey(), "CompanyName");
    EXPECT_EQ(fake.ReadCalls, reads);
    EXPECT_EQ(label->Caption(), "CompanyName < No Version Info >");
    label->RefreshCaption();
    EXPECT_EQ(label->Caption(), "CompanyName Tarnwell");

    // Keys compare exactly: a change of case is a new key.
    label->SetVersionResourceKey("companyname");
    EXPECT_EQ(label->InfoPrefix(), "companyname");
}

// Key and prefix can drift away from the member, which still says vrFileVersion here. Setting that
// same member must therefore not be skipped as "no change", or there would be no way back to its
// defaults.
TEST_F(VersionLabelTest, SameMemberAgainReinstallsKeyAndPrefix) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    label->SetVersionResourceKey("ProductVersion");
    label->SetInfoPrefix("Custom:");
    EXPECT_EQ(label->Caption(), "Custom: 1.0.0.0");
    label->SetVersionResource(vrFileVersion);
    EXPECT_EQ(label->VersionResourceKey(), "FileVersion");
    EXPECT_EQ(label->InfoPrefix(), "File Version:");
    EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
}

TEST_F(VersionLabelTest, NothingIsCached) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    // Taken after construction, which has already read the block several times. The checks compare
    // differences and not totals.
    const int sizes = fake.SizeCalls;
    const int reads = fake.ReadCalls;
    TestVersionBlock changed;
    changed.Strings = {{u"FileVersion", u"2.5.0.1"}};
    fake.SetBlock(changed.Build());
    label->RefreshCaption();
    EXPECT_EQ(label->Caption(), "File Version: 2.5.0.1");
    // One refresh costs exactly one size query and one read.
    EXPECT_EQ(fake.SizeCalls, sizes + 1);
    EXPECT_EQ(fake.ReadCalls, reads + 1);
    // Setters that change nothing read nothing.
    label->SetShowInfoPrefix(true);
    label->SetInfoPrefix("File Version:");
    label->SetLangCharset("0C0904E4");
    EXPECT_EQ(fake.SizeCalls, sizes + 1);
}

// The stored values are applied one by one in published order after the constructor
// resolved "-1": only the stored "-1" differs, and it is resolved anew.
TEST_F(VersionLabelTest, StoredDesignAfterConstruction) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    const int reads = fake.ReadCalls;
    label->SetVersionResource(vrFileVersion);
    label->SetVersionResourceKey("FileVersion");
    label->SetInfoPrefix("File Version:");
    label->SetShowInfoPrefix(true);
    label->SetLangCharset("-1");
    // Four of the five setters repeat the current value and read nothing. "-1" differs from the
    // resolved "0C0904E4", so it alone causes a read and is resolved to the same table again.
    EXPECT_EQ(fake.ReadCalls, reads + 1);
    EXPECT_EQ(label->LangCharset(), "0C0904E4");
    EXPECT_EQ(label->Caption(), "File Version: 1.0.0.0");
}

TEST_F(VersionLabelTest, DesignStateShowsItsMessageAndResolvesNothing) {
    FakeVersionInfo fake;
    auto* label = NewLabel();
    // Set after construction, so the label has already resolved its table. The "-1" below puts it
    // back to unresolved.
    label->SetDesigning(true);
    const int sizes = fake.SizeCalls;
    label->SetLangCharset("-1");
    EXPECT_EQ(label->Caption(), "File Version: < No design info >");
    EXPECT_EQ(label->LangCharset(), "-1");
    // In the design state the block is not even asked for its size, which is why "-1" stays
    // unresolved.
    EXPECT_EQ(fake.SizeCalls, sizes);
    label->SetShowInfoPrefix(false);
    // The message is treated like any value, so the prefix rules apply to it as well.
    EXPECT_EQ(label->Caption(), "< No design info >");
}

} // namespace
