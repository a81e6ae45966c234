/*
 * Checks item identifier lists and the lookup of special folders against a temporary home
 * directory. The fixture points HOME and the XDG variables into that tree, so a test creates the
 * folders it wants found and compares the resulting paths with them. Around each test it also
 * compares the count of allocated lists, so a test must free what it creates, either with
 * CoTaskMemFree or through TItemIDListPtr.
 */
#include "platform/vcl/ShellItems.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace vcl;

// A home of its own with the XDG folders inside it, and every identifier freed.
class ShellItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is taken as a baseline rather than assumed to be zero, so the check in
        // TearDown concerns this test alone.
        allocatedBefore_ = ItemIDListsAllocated();
        env_.Set("HOME", home_.Root());
        env_.Set("XDG_CONFIG_HOME", home_.Path(".config"));
        env_.Set("XDG_DATA_HOME", home_.Path(".local/share"));
    }
    void TearDown() override { EXPECT_EQ(ItemIDListsAllocated(), allocatedBefore_); }

    // Members are destroyed in reverse order, so the environment object goes while the temporary
    // tree still exists.
    test::TTempTree home_;
    test::TScopedEnv env_;
    long allocatedBefore_ = 0;
};

TEST_F(ShellItemsTest, TaskAllocatorCountsAndFreeingNoneDoesNothing) {
    PItemIDList a = ILCreate(TShellItemKind::Folder, "/tmp", "tmp", siFolder);
    PItemIDList b = ILClone(a);
    // A clone counts as an allocation of its own, hence two more than before and one CoTaskMemFree
    // for each.
    EXPECT_EQ(ItemIDListsAllocated(), allocatedBefore_ + 2);
    EXPECT_EQ(b->Path, "/tmp");
    EXPECT_EQ(b->DisplayName, "tmp");
    EXPECT_EQ(ILClone(nullptr), nullptr);
    CoTaskMemFree(a);
    CoTaskMemFree(b);
    CoTaskMemFree(nullptr);
}

TEST_F(ShellItemsTest, SpecialFoldersMapToTheirLinuxCounterparts) {
    // Three folders are configured here, but "Missing" is never created, which makes CSIDL_MYMUSIC
    // fail below. Templates and Pictures have no entry and are found under their classic names in
    // the home directory.
    home_.File(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                         "XDG_MUSIC_DIR=\"$HOME/Missing\"\n");
    for (const char* dir :
         {"Dokumente", "Schreibtisch", "Templates", "Pictures", ".local/share/Trash/files",
          ".local/share/applications", ".config/autostart", ".local/share/fonts"}) {
        home_.Folder(dir);
    }
    struct Case {
        int csidl;
        // An empty string differs from nullopt: the lookup succeeds, but the item, such as the
        // desktop, has no path in the file system.
        std::optional<std::string> path; // nullopt: E_FAIL
        TShellItemKind kind = TShellItemKind::Folder;
    };
    const Case cases[] = {
        {CSIDL_DESKTOP, "", TShellItemKind::Desktop},
        {CSIDL_DRIVES, "", TShellItemKind::Volumes},
        {CSIDL_PERSONAL, home_.Path("Dokumente")},
        {CSIDL_DESKTOPDIRECTORY, home_.Path("Schreibtisch")},
        {CSIDL_TEMPLATES, home_.Path("Templates")},
        {CSIDL_MYPICTURES, home_.Path("Pictures")},
        {CSIDL_PROFILE, home_.Root()},
        {CSIDL_BITBUCKET, home_.Path(".local/share/Trash/files")},
        {CSIDL_PROGRAMS, home_.Path(".local/share/applications")},
        {CSIDL_STARTMENU, home_.Path(".local/share/applications")},
        {CSIDL_STARTUP, home_.Path(".config/autostart")},
        {CSIDL_FONTS, home_.Path(".local/share/fonts")},
        {CSIDL_MYMUSIC, std::nullopt}, // set but missing
        {CSIDL_MYVIDEO, std::nullopt}, // classic name, missing
        {CSIDL_CONTROLS, std::nullopt},
        {CSIDL_PRINTERS, std::nullopt},
        {CSIDL_FAVORITES, std::nullopt},
        {CSIDL_RECENT, std::nullopt},
        {CSIDL_SENDTO, std::nullopt},
        {CSIDL_NETWORK, std::nullopt},
        {CSIDL_NETHOOD, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csidl);
        // The pointer starts as a non-null dummy so that the null check in the failing cases
        // proves that the call itself reset it.
        PItemIDList raw = reinterpret_cast<PItemIDList>(1);
        const HRESULT hr = SHGetSpecialFolderLocation(nullptr, c.csidl, &raw);
        // Takes ownership at once, so the list is freed on each way out of the loop body,
        // including a failed ASSERT.
        const TItemIDListPtr pidl(raw);
        if (!c.path) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(pidl, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(pidl, nullptr);
        EXPECT_EQ(pidl->Kind, c.kind);
        // The marker text shows that a call returning false clears the path instead of leaving the
        // old one in place.
        std::string path = "stale";
        EXPECT_EQ(SHGetPathFromIDList(pidl.get(), path), !c.path->empty());
        EXPECT_EQ(path, *c.path);
    }
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr), E_INVALIDARG);
    std::string path = "stale";
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
    EXPECT_TRUE(path.empty());
}

} // namespace
