// The Windows file system through the same interfaces as on Linux, on real folders of
// Wine's drives: C: (the prefix's own folder) and Z: (this machine's root).
#include "platform/os/Compression.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/os/MountFlags.h"
#include "platform/os/SystemError.h"
#include "platform/os/windows/WinPath.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A null identity skips the check that the path still leads to the same file; with one given, a
// mismatch is refused as crReplaced.
os::TCompressResult Compress(const std::string& path, const os::TFileId* expected = nullptr) {
    return os::RewriteFile(path, expected, os::TRewriteKind::rkCompress, {});
}

// Name becomes the suffix of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Drive {
    const char* Name;
    std::string Parent; // empty: the system's temporary folder on C:
};

// Runs each test once per drive, with a new tree for each run. The tree is made on the drive the
// parameter names, and fs_ is the real file system under test.
class LocalFileSystemWin : public ::testing::TestWithParam<Drive> {
protected:
    LocalFileSystemWin() : tree_(GetParam().Parent) {}

    // Lists one folder of the tree as name and attribute bits. It returns a value, so it cannot
    // use ASSERT: a folder that does not open or read is given back as an empty map, and callers
    // look for a known name before they trust the bits.
    std::map<std::string, std::uint32_t> Entries(const std::string& relative,
                                                 os::TEntryDetail detail) {
        std::unique_ptr<os::IFolder> folder = fs_.OpenFolder(tree_.Path(relative));
        EXPECT_NE(folder, nullptr) << tree_.Path(relative);
        std::map<std::string, std::uint32_t> out;
        os::TFolderEntries entries;
        if (folder && folder->ReadEntries(entries, detail)) {
            for (std::size_t i = 0; i < entries.Count(); ++i) {
                out[std::string(entries[i].Name)] = entries[i].Attributes;
            }
        }
        return out;
    }

    // The assertion ends only this helper, so a test goes on after a failed call and then fails on
    // the bits too.
    void SetAttributes(const std::string& relative, DWORD attributes) {
        ASSERT_NE(SetFileAttributesW(os::LongPath(tree_.Path(relative)).c_str(), attributes), 0);
    }

    test::TTempTree tree_;
    os::TLocalFileSystem fs_;
};

TEST_P(LocalFileSystemWin, EnumerationGivesTheAttributeBitsTheWalkDecidesBy) {
    tree_.File("plain.txt", "x");
    tree_.File("hidden.txt", "x");
    tree_.Folder("sub");
    tree_.Folder("hiddenfolder");
    tree_.Folder("systemfolder");
    SetAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes("hiddenfolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    SetAttributes("systemfolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);

    const auto entries = Entries("", os::TEntryDetail::Kind);
    ASSERT_EQ(entries.count("plain.txt"), 1u);
    // Only the two bits of interest are compared, because the file system may add others, such as
    // the archive bit.
    EXPECT_EQ(entries.at("plain.txt") & (os::faDirectory | os::faHidden), 0u);
    EXPECT_EQ(entries.at("hidden.txt") & (os::faDirectory | os::faHidden), os::faHidden);
    EXPECT_EQ(entries.at("sub") & (os::faDirectory | os::faHidden), os::faDirectory);
    EXPECT_NE(entries.at("hiddenfolder") & os::faHidden, 0u);
    EXPECT_NE(entries.at("systemfolder") & os::faSysFile, 0u);
}

TEST_P(LocalFileSystemWin, FileInformationHasTheAccessTimeSizeAndIdentity) {
    tree_.File("a.bin", std::string(5000, 'a'));
    const std::int64_t when = test::UtcSeconds(2019, 3, 4, 5, 6, 7);
    // Windows keeps file times in steps of 100 nanoseconds. 123,400,000 ns is exactly 1,234,000
    // steps, so the value must come back without rounding.
    tree_.SetAccessTime("a.bin", when, 123'400'000);
    os::TFileInformation info;
    ASSERT_TRUE(fs_.FileInformation(tree_.Path("a.bin"), info));
    EXPECT_EQ(info.LastAccessSeconds, when);
    EXPECT_EQ(info.LastAccessNanoseconds, 123'400'000u);
    EXPECT_EQ(info.Size, 5000u);
    EXPECT_FALSE(info.Compressed);

    // The same through the folder, and a second look changes no access time.
    std::unique_ptr<os::IFolder> folder = fs_.OpenFolder(tree_.Root());
    ASSERT_NE(folder, nullptr);
    os::TFileInformation again;
    ASSERT_TRUE(folder->FileInformation("a.bin", again));
    EXPECT_EQ(again.LastAccessSeconds, when);
    EXPECT_EQ(again.Id, info.Id);
    // Two identities left at zero would also be equal, so the number itself has to be set.
    EXPECT_NE(again.Id.Inode, 0u);

    // A folder is no file.
    tree_.Folder("sub");
    // Asking for a folder or a missing name through an open folder fails instead of filling in
    // partial information.
    EXPECT_FALSE(folder->FileInformation("sub", again));
    EXPECT_FALSE(folder->FileInformation("missing", again));
}

// The design opened every file without sharing, which fails for any file another program
// has open; a look at attributes shares everything and is never refused.
TEST_P(LocalFileSystemWin, AFileAnotherProgramHoldsWithoutSharingIsStillRead) {
    tree_.File("held.txt", "data");
    // The share mode 0 makes later opens for reading or writing fail while this handle lives, so
    // the handle has to last until after the look below.
    const os::TUniqueHandle holder(CreateFileW(os::LongPath(tree_.Path("held.txt")).c_str(),
                                               GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    os::TFileInformation info;
    EXPECT_TRUE(fs_.FileInformation(tree_.Path("held.txt"), info));
    EXPECT_EQ(info.Size, 4u);
}

TEST_P(LocalFileSystemWin, NamesBeyondTheCodePageAndPathsBeyondMaxPathRoundTrip) {
    // Mixes UTF-8 sequences of three, two and four bytes. The four-byte one becomes a surrogate
    // pair in UTF-16, so a conversion that handles single units only would break it.
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-\xCE\xB1\xCE\xB2-\xF0\x9F\x98\x80.txt";
    tree_.File(name, "u");
    const auto entries = Entries("", os::TEntryDetail::Kind);
    // The listed name must equal the created one byte for byte, after a trip to UTF-16 and back.
    EXPECT_EQ(entries.count(name), 1u);
    os::TFileInformation info;
    EXPECT_TRUE(fs_.FileInformation(tree_.Path(name), info));

    const std::string deepest = tree_.DeepTree(3, test::UtcSeconds(2001, 1, 1), "deep");
    // Well beyond the 260 characters of MAX_PATH, so the file can be reached only through the long
    // path form.
    ASSERT_GT(deepest.size(), 600u);
    ASSERT_TRUE(fs_.FileInformation(deepest, info));
    EXPECT_EQ(info.LastAccessSeconds, test::UtcSeconds(2001, 1, 1));
    EXPECT_EQ(info.Size, 4u);
}

TEST_P(LocalFileSystemWin, CompressionRefusalsSayWhy) {
    tree_.File("a.txt", "some text");
    tree_.File("ro.txt", "some text");
    tree_.Chmod("ro.txt", 0444);
    os::TFileInformation info;
    ASSERT_TRUE(fs_.FileInformation(tree_.Path("a.txt"), info));

    EXPECT_EQ(Compress(tree_.Path("ro.txt")).Refusal, os::TCompressRefusal::crReadOnlyFile);
    EXPECT_EQ(Compress(tree_.Path("gone.txt")).Refusal, os::TCompressRefusal::crMissing);
    tree_.Folder("dir");
    EXPECT_EQ(Compress(tree_.Path("dir")).Refusal, os::TCompressRefusal::crNotRegular);
    // A copy of the real identity with another inode number plays a file that has since been
    // replaced under the same name.
    os::TFileId other = info.Id;
    other.Inode += 1;
    EXPECT_EQ(Compress(tree_.Path("a.txt"), &other).Refusal, os::TCompressRefusal::crReplaced);

    // The request itself: NTFS sets the attribute; Wine's drives refuse with their reason,
    // which the warning's detail line shows in the system's words.
    const os::TCompressResult result = Compress(tree_.Path("a.txt"), &info.Id);
    // Whether the volume compresses is known only from the result, so both outcomes are accepted
    // and each is checked. After success the data held on disk must be encoded throughout; after a
    // refusal the error must carry through to the text for the user.
    if (result.Ok()) {
        os::THeldData held;
        os::TFileStamp stamp;
        ASSERT_TRUE(os::ReadHeldData(tree_.Path("a.txt"), info.Id, held, stamp));
        EXPECT_TRUE(held.AllEncoded());
    } else {
        // Wine's drives do not say they compress, and the request answers "not supported".
        EXPECT_EQ(result.Error, ERROR_NOT_SUPPORTED);
        const std::string text = os::CompressRefusalText(result);
        EXPECT_NE(text.find(os::SystemMessage(ERROR_NOT_SUPPORTED)), std::string::npos) << text;
    }
}

TEST_P(LocalFileSystemWin, TheVolumeIsKnown) {
    tree_.File("a.txt", "x");
    os::TVolumeSpace space;
    ASSERT_TRUE(os::ReadVolumeSpace(tree_.Path("a.txt"), space));
    EXPECT_GT(space.FreeBytes, 0u);
    // The mount point has the form of a drive root, such as C:\, so the second and third
    // characters are the colon and the backslash. Its letter must be that of the tree's own path.
    EXPECT_EQ(space.MountPoint.substr(1, 2), ":\\") << space.MountPoint;
    EXPECT_EQ(space.MountPoint[0], tree_.Root()[0]);

    const std::optional<os::TMountFlags> flags = os::MountFlagsOf(tree_.Root());
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(flags->MountPoint, space.MountPoint);
    EXPECT_FALSE(flags->Type.empty());
    // A missing path gives no value, even though the drive it would lie on is known.
    EXPECT_FALSE(os::MountFlagsOf(tree_.Path("missing")).has_value());
}

// Why a folder does not open, as the thread's last error: what the command line tells.
TEST_P(LocalFileSystemWin, AFolderThatDoesNotOpenSaysWhy) {
    tree_.File("a.txt", "x");
    struct Case {
        const char* Relative;
        DWORD Error;
    };
    // Windows tells a missing last name from a missing folder on the way: "missing" is file not
    // found, "missing\deeper" is path not found. A file in a folder's place is a third case, with
    // or without a backslash at its end.
    const Case cases[] = {
        {"missing", ERROR_FILE_NOT_FOUND},
        {"missing\\deeper", ERROR_PATH_NOT_FOUND},
        {"a.txt", ERROR_DIRECTORY},
        {"a.txt\\", ERROR_DIRECTORY},
    };
    std::unique_ptr<os::IFolder> root = fs_.OpenFolder(tree_.Root());
    ASSERT_NE(root, nullptr);
    for (const Case& c : cases) {
        // Clears the thread's last error first, so a code left by the previous case cannot pass
        // for this one.
        os::ClearSystemError();
        EXPECT_EQ(fs_.OpenFolder(tree_.Path(c.Relative)), nullptr) << c.Relative;
        EXPECT_EQ(os::LastSystemError(), static_cast<int>(c.Error)) << c.Relative;
    }
    // Opening by name from an already open folder must report the same reasons as opening by full
    // path.
    for (const char* name : {"missing", "a.txt"}) {
        os::ClearSystemError();
        EXPECT_EQ(root->OpenFolder(name), nullptr) << name;
        EXPECT_EQ(os::LastSystemError(),
                  static_cast<int>(name[0] == 'm' ? ERROR_FILE_NOT_FOUND : ERROR_DIRECTORY));
    }
    os::ClearSystemError();
    EXPECT_EQ(fs_.OpenFolder(""), nullptr);
    EXPECT_EQ(os::LastSystemError(), static_cast<int>(ERROR_PATH_NOT_FOUND));

    // A folder another program holds without sharing opens but cannot be read, and
    // says why.
    tree_.Folder("held");
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The share mode 0 then
    // blocks others from listing it while the handle lives.
    const os::TUniqueHandle holder(CreateFileW(os::LongPath(tree_.Path("held")).c_str(),
                                               GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(holder);
    const std::unique_ptr<os::IFolder> held = fs_.OpenFolder(tree_.Path("held"));
    ASSERT_NE(held, nullptr);
    os::TFolderEntries entries;
    os::ClearSystemError();
    // Opening succeeded above, so the refusal appears only when the entries are read, and callers
    // have to check both steps.
    EXPECT_FALSE(held->ReadEntries(entries, os::TEntryDetail::Kind));
    EXPECT_EQ(os::LastSystemError(), static_cast<int>(ERROR_SHARING_VIOLATION));

    // In the system's own words.
    EXPECT_EQ(os::SystemErrorText(ERROR_ACCESS_DENIED), os::SystemMessage(ERROR_ACCESS_DENIED));
    // Searching backwards from position 0 tests only the start of the text, so this says the
    // message does not begin with "Error ".
    EXPECT_EQ(os::SystemErrorText(ERROR_DIRECTORY).rfind("Error ", 0), std::string::npos);
}

// Symbolic links and junctions carry the link bit, so a walk may leave them out; what
// they lead to is what is read, so the walk's circle guard sees the folder itself.
TEST_P(LocalFileSystemWin, LinksCarryTheLinkBitAndLeadToTheirTargets) {
    tree_.File("real\\inner.txt", "abc");
    tree_.File("file.txt", "12345");
    // Link reports failure by throwing, and then the whole test is skipped, as nothing below makes
    // sense without links.
    try {
        tree_.Link("to-folder", tree_.Path("real"));
        tree_.Link("to-file", tree_.Path("file.txt"));
    } catch (const std::exception& e) {
        // Wine's CreateSymbolicLinkW makes nothing: tests/windows/cli_windows_test.py
        // looks at Unix links through Z: instead.
        GTEST_SKIP() << "this system makes no links here: " << e.what();
    }
    // Both levels of detail must give the same link and folder bits, as a walk may ask for either.
    for (const os::TEntryDetail detail : {os::TEntryDetail::Kind, os::TEntryDetail::Full}) {
        const auto entries = Entries("", detail);
        ASSERT_EQ(entries.count("to-folder"), 1u);
        // A link to a folder carries both bits, a link to a file only the link bit, and plain
        // entries never the link bit.
        const std::uint32_t kind = os::faDirectory | os::faSymLink;
        EXPECT_EQ(entries.at("to-folder") & kind, kind);
        EXPECT_EQ(entries.at("to-file") & kind, os::faSymLink);
        EXPECT_EQ(entries.at("real") & kind, os::faDirectory);
        EXPECT_EQ(entries.at("file.txt") & kind, 0u);
    }
    const std::unique_ptr<os::IFolder> real = fs_.OpenFolder(tree_.Path("real"));
    const std::unique_ptr<os::IFolder> linked = fs_.OpenFolder(tree_.Path("to-folder"));
    ASSERT_NE(real, nullptr);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->Id(), real->Id());
    os::TFileInformation file;
    os::TFileInformation throughLink;
    ASSERT_TRUE(fs_.FileInformation(tree_.Path("file.txt"), file));
    ASSERT_TRUE(fs_.FileInformation(tree_.Path("to-file"), throughLink));
    EXPECT_EQ(throughLink.Id, file.Id);
    // The size is the 5 bytes of the target, not that of the link.
    EXPECT_EQ(throughLink.Size, 5u);
}

// The generator turns the parameter into the last part of the test's name, as in
// Drives/LocalFileSystemWin.TheVolumeIsKnown/Z, so a failure shows which drive it was on.
INSTANTIATE_TEST_SUITE_P(Drives, LocalFileSystemWin,
                         ::testing::Values(Drive{"C", ""}, Drive{"Z", "Z:\\tmp"}),
                         [](const auto& drive) { return std::string(drive.param.Name); });

} // namespace
