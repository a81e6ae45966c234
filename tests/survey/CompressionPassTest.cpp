// The compression pass over the rows of a real scan.
#include "app/survey/CompressionPass.h"

#include "app/survey/StaleFileScan.h"
#include "platform/os/LocalFileSystem.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <unistd.h>

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// The real file system, noting every compression request in order.
class TRecordingFileSystem final : public os::IFileSystem {
public:
    std::unique_ptr<os::IFolder> OpenFolder(const std::string& path) override {
        return real_.OpenFolder(path);
    }
    bool FileInformation(const std::string& path, os::TFileInformation& info) override {
        return real_.FileInformation(path, info);
    }
    bool CompressFile(const std::string& path) override {
        Asked.push_back(path);
        return real_.CompressFile(path);
    }
    std::vector<std::string> Asked;

private:
    os::TLocalFileSystem real_;
};

// The pass's requests, sent to that file system.
TCompressOne Through(os::IFileSystem& fs) {
    return [&fs](const std::string& path) { return fs.CompressFile(path); };
}

// A tree of old files, scanned into a list.
class CompressionPass : public ::testing::Test {
protected:
    void Build(const std::string& volume, const std::vector<std::string>& files) {
        tree_ = std::make_unique<test::TTempTree>(volume);
        content_ = test::CompressibleText(1024 * 1024);
        for (const std::string& f : files) {
            tree_->File(f, content_);
            tree_->SetAccessTime(f, test::UtcSeconds(2001, 1, 1));
            test::SyncFile(tree_->Path(f));
        }
    }
    void Scan() {
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        TStaleFileScan scan(fs_, clock, 120, [this](const TFileFacts& f) { list_.Append(f); });
        scan.SearchFolder(tree_->Root());
    }
    // Runs the pass; the warning text, or empty when none was shown.
    QString Pass() {
        QString warning;
        int warnings = 0;
        const bool ok = CompressRows(list_, Through(fs_), [&](const TCompressionFailure& failure) {
            warning = failure.Text();
            ++warnings;
        });
        EXPECT_LE(warnings, 1);
        EXPECT_EQ(ok, warnings == 0);
        return warning;
    }
    bool Compressed(const std::string& relative) const {
        const std::string path = tree_->Path(relative);
        const auto flags = test::InodeFlags(path);
        if (!flags || (*flags & FS_COMPR_FL) == 0) {
            return false;
        }
        const test::TExtentReport extents = test::Extents(path);
        EXPECT_EQ(test::ReadAll(path), content_) << path;
        return extents.Extents > 0 && extents.Encoded == extents.Extents;
    }

    std::unique_ptr<test::TTempTree> tree_;
    std::string content_;
    TRecordingFileSystem fs_;
    TFileList list_{kUs};
};

#define REQUIRE_BTRFS(dir)                                                                         \
    const std::string dir = test::BtrfsDir();                                                      \
    if (dir.empty()) {                                                                             \
        GTEST_SKIP() << "no btrfs test volume (DORMAVIK_BTRFS_DIR unset; run under "               \
                        "scripts/with-volumes as root)";                                           \
    }

TEST_F(CompressionPass, CompressesEveryRowInNameOrderAcrossFolders) {
    REQUIRE_BTRFS(volume);
    Build(volume, {"first/b.txt", "second/a.txt", "second/caf\xe9-latin1.txt"});
    Scan();
    ASSERT_EQ(list_.RowCount(), 3);

    EXPECT_EQ(Pass(), "");
    EXPECT_EQ(fs_.Asked,
              (std::vector<std::string>{tree_->Path("second/a.txt"), tree_->Path("first/b.txt"),
                                        tree_->Path("second/caf\xe9-latin1.txt")}));
    EXPECT_TRUE(Compressed("first/b.txt"));
    EXPECT_TRUE(Compressed("second/a.txt"));
    EXPECT_TRUE(Compressed("second/caf\xe9-latin1.txt"));
    // The rows still say what the scan saw, so a second pass asks for every file again.
    for (int i = 0; i < list_.RowCount(); ++i) {
        EXPECT_EQ(list_.CellText(i, TFileList::colCompressed), "");
    }
    fs_.Asked.clear();
    EXPECT_EQ(Pass(), "");
    EXPECT_EQ(fs_.Asked.size(), 3u);
}

TEST_F(CompressionPass, RowsMarkedCompressedAreNotAsked) {
    REQUIRE_BTRFS(volume);
    Build(volume, {"a", "b", "c"});
    ASSERT_TRUE(test::SetInodeFlags(tree_->Path("b"), FS_COMPR_FL));
    Scan();
    ASSERT_EQ(list_.CellText(1, TFileList::colCompressed), "Compressed");
    EXPECT_EQ(Pass(), "");
    EXPECT_EQ(fs_.Asked, (std::vector<std::string>{tree_->Path("a"), tree_->Path("c")}));
}

TEST_F(CompressionPass, StopsAtTheFirstFileThatCannotBeCompressed) {
    REQUIRE_BTRFS(volume);
    const struct {
        const char* Kind;
        void (*Spoil)(test::TTempTree&);
    } cases[] = {
        {"deleted since the scan",
         [](test::TTempTree& t) { ASSERT_EQ(::unlink(t.Path("b").c_str()), 0); }},
        {"read-only", [](test::TTempTree& t) { t.Chmod("b", 0444); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Build(volume, {"a", "b", "c"});
        list_.Clear();
        fs_.Asked.clear();
        Scan();
        c.Spoil(*tree_);
        EXPECT_EQ(Pass(), QString::fromStdString(tree_->Path("b")) + " Could Not Be Compressed.");
        EXPECT_EQ(fs_.Asked, (std::vector<std::string>{tree_->Path("a"), tree_->Path("b")}));
        EXPECT_TRUE(Compressed("a"));
        EXPECT_FALSE(Compressed("c"));
        EXPECT_EQ(list_.RowCount(), 3);
    }
}

TEST_F(CompressionPass, ElsewhereTheFirstRowFailsAndKeepsItsFlags) {
    test::TTmpfsMount tmpfs;
    std::vector<std::string> volumes;
    if (!test::Ext4Dir().empty()) {
        volumes.push_back(test::Ext4Dir());
    }
    if (tmpfs.Mounted()) {
        volumes.push_back(tmpfs.Dir());
    }
    if (volumes.empty()) {
        GTEST_SKIP() << "neither the ext4 test volume (DORMAVIK_EXT4_DIR) nor a tmpfs ("
                     << tmpfs.Error() << ") is available";
    }
    for (const std::string& volume : volumes) {
        SCOPED_TRACE(volume);
        Build(volume, {"x/one", "y/two"});
        list_.Clear();
        fs_.Asked.clear();
        Scan();
        const auto flags = test::InodeFlags(tree_->Path("x/one"));
        EXPECT_EQ(Pass(),
                  QString::fromStdString(tree_->Path("x/one")) + " Could Not Be Compressed.");
        EXPECT_EQ(fs_.Asked, std::vector<std::string>{tree_->Path("x/one")});
        EXPECT_EQ(test::InodeFlags(tree_->Path("x/one")), flags);
        EXPECT_EQ(test::ReadAll(tree_->Path("x/one")), content_);
    }
}

TEST(CompressionPassRows, NothingToAskMeansNothingShown) {
    test::TFakeFileSystem fs;
    TFileList list(kUs);
    int warnings = 0;
    const auto onFailure = [&warnings](const TCompressionFailure&) { ++warnings; };
    EXPECT_TRUE(CompressRows(list, Through(fs), onFailure));
    list.Append(TFileFacts{"/d/", "one", 45000, 1, true});
    list.Append(TFileFacts{"/d/", "two", 45000, 1, true});
    EXPECT_TRUE(CompressRows(list, Through(fs), onFailure));
    EXPECT_TRUE(fs.CompressionAsked.empty());
    EXPECT_EQ(warnings, 0);
}

TEST(CompressionPassRows, WarningKeepsThePathBytes) {
    test::TFakeFileSystem fs;
    TFileList list(kUs);
    list.Append(TFileFacts{"/d\xff/", "f", 45000, 1, false});
    std::string path;
    EXPECT_FALSE(CompressRows(list, Through(fs),
                              [&path](const TCompressionFailure& f) { path = f.FullPath; }));
    EXPECT_EQ(path, "/d\xff/f");
    EXPECT_EQ(fs.CompressionAsked, std::vector<std::string>{"/d\xff/f"});
}

} // namespace
