// The compression pass over the rows of a real scan.
#include "app/survey/CompressionPass.h"

#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/Compression.h"
#include "platform/os/LocalCompressionTarget.h"
#include "platform/os/LocalFileSystem.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using os::TCompressRefusal;

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const vcl::TFormatSettings kUsSettings = vcl::TFormatSettings::FromLocale(kUs);

// The machine's file systems, noting every check and every rewrite.
class RecordingTarget final : public os::ICompressionTarget {
public:
    os::TCompressResult Check(const std::string& path, const os::TFileId* scanned,
                              os::TRewriteKind kind, os::TFileStamp& stamp) override {
        Note(Checked, path);
        return real_.Check(path, scanned, kind, stamp);
    }
    os::TCompressResult Rewrite(const std::string& path, const os::TFileId* scanned,
                                os::TRewriteKind kind, const os::TRewriteGate& gate) override {
        Note(Asked, path);
        return real_.Rewrite(path, scanned, kind, gate);
    }
    bool Held(const std::string& path, const os::TFileId& scanned, os::THeldData& held,
              os::TFileStamp& stamp) override {
        return real_.Held(path, scanned, held, stamp);
    }
    bool VolumeSpace(const std::string& path, os::TVolumeSpace& space) override {
        return real_.VolumeSpace(path, space);
    }
    bool Sync(const std::string& mountPoint) override {
        ++Syncs;
        return real_.Sync(mountPoint);
    }
    std::vector<std::string> Checked;
    std::vector<std::string> Asked;
    std::atomic<int> Syncs{0};

private:
    void Note(std::vector<std::string>& list, const std::string& path) {
        std::lock_guard lock(mutex_);
        list.push_back(path);
    }
    std::mutex mutex_;
    os::TLocalCompressionTarget real_;
};

std::string RandomBytes(std::size_t bytes, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t v = random();
        std::memcpy(data.data() + i, &v, 8);
    }
    return data;
}

// A tree of old files, scanned into a list.
class CompressionPass : public ::testing::Test {
protected:
    void Build(const std::string& volume, const std::vector<std::string>& files) {
        tree_ = std::make_unique<test::TTempTree>(volume);
        content_ = test::CompressibleText(1024 * 1024);
        for (const std::string& f : files) {
            AddOld(f, content_);
        }
    }
    void AddOld(const std::string& relative, const std::string& content) {
        tree_->File(relative, content);
        tree_->SetAccessTime(relative, test::UtcSeconds(2001, 1, 1));
        test::SyncFile(tree_->Path(relative));
    }
    void Scan() {
        list_.Clear();
        target_.Checked.clear();
        target_.Asked.clear();
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        TStaleFileScan scan(fs_, clock, 120, [this](const TFileFacts& f) { list_.Append(f); });
        scan.SearchFolder(tree_->Root());
    }
    // Runs the pass; the warning text, or empty when none was shown.
    QString Pass(const TCompressionOptions& options = {}) {
        outcome_ = CompressRows(list_, target_, options);
        return outcome_.Failure ? outcome_.Failure->Text() : QString();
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
    std::string Warning(const std::string& relative) const {
        return tree_->Path(relative) + " Could Not Be Compressed.";
    }

    std::unique_ptr<test::TTempTree> tree_;
    std::string content_;
    os::TLocalFileSystem fs_;
    RecordingTarget target_;
    TFileList list_{kUs};
    TCompressionOutcome outcome_;
};

TEST_F(CompressionPass, CompressesEveryRowInNameOrderAcrossFolders) {
    REQUIRE_BTRFS(volume);
    Build(volume, {"first/b.txt", "second/a.txt", "second/caf\xe9-latin1.txt"});
    Scan();
    ASSERT_EQ(list_.RowCount(), 3);

    EXPECT_EQ(Pass(), "");
    const std::vector<std::string> order{tree_->Path("second/a.txt"), tree_->Path("first/b.txt"),
                                         tree_->Path("second/caf\xe9-latin1.txt")};
    EXPECT_EQ(target_.Checked, order);
    EXPECT_EQ(target_.Asked, order);
    EXPECT_EQ(target_.Syncs, 2) << "one sync before and one after, none per file";
    EXPECT_TRUE(Compressed("first/b.txt"));
    EXPECT_TRUE(Compressed("second/a.txt"));
    EXPECT_TRUE(Compressed("second/caf\xe9-latin1.txt"));
    EXPECT_EQ(outcome_.Report.CompressedFiles, 3u);
    EXPECT_EQ(outcome_.Report.CompressedBytes, 3u * content_.size());
    // The rows still say what the scan saw, so a second pass asks for every file again.
    for (int i = 0; i < list_.RowCount(); ++i) {
        EXPECT_EQ(list_.CellText(i, TFileList::colCompressed), "");
    }
    target_.Asked.clear();
    EXPECT_EQ(Pass(), "");
    EXPECT_EQ(target_.Asked.size(), 3u);
    // A new scan sees the data held compressed.
    Scan();
    for (int i = 0; i < list_.RowCount(); ++i) {
        EXPECT_EQ(list_.CellText(i, TFileList::colCompressed), "Compressed");
    }
}

TEST_F(CompressionPass, RowsMarkedCompressedAreNotAsked) {
    REQUIRE_BTRFS(volume);
    Build(volume, {"a", "b", "c"});
    ASSERT_TRUE(os::RewriteFile(tree_->Path("b"), nullptr, os::TRewriteKind::rkCompress, {}).Ok());
    ASSERT_TRUE(os::SyncFileSystem(tree_->Root()));
    Scan();
    ASSERT_EQ(list_.CellText(1, TFileList::colCompressed), "Compressed");
    EXPECT_EQ(Pass(), "");
    EXPECT_EQ(target_.Asked, (std::vector<std::string>{tree_->Path("a"), tree_->Path("c")}));
    EXPECT_EQ(outcome_.Report.AlreadyFiles, 1u);
    EXPECT_EQ(outcome_.Report.AlreadyBytes, content_.size());
}

// Whatever refuses the second row, nothing after it is touched, the first row is compressed,
// and the warning's detail says why and what was done before.
TEST_F(CompressionPass, StopsAtTheFirstRefusalWithItsReason) {
    REQUIRE_BTRFS(volume);
    test::TTempTree outside(volume);
    outside.File("target", "outside the folder");
    test::SyncFile(outside.Path("target"));
    const std::string outsidePath = outside.Path("target");
    const struct {
        const char* Kind;
        TCompressRefusal Reason;
        std::function<void(test::TTempTree&)> Spoil;
    } cases[] = {
        {"deleted since the scan", TCompressRefusal::crMissing,
         [](test::TTempTree& t) { ASSERT_EQ(::unlink(t.Path("b").c_str()), 0); }},
        {"read-only", TCompressRefusal::crReadOnlyFile,
         [](test::TTempTree& t) { t.Chmod("b", 0444); }},
        {"reflinked copy", TCompressRefusal::crShared,
         [](test::TTempTree& t) { ASSERT_TRUE(test::Reflink(t.Path("b"), t.Path("b-copy"))); }},
        {"replaced by a link to a file outside", TCompressRefusal::crReplaced,
         [&outsidePath](test::TTempTree& t) {
             ASSERT_EQ(::unlink(t.Path("b").c_str()), 0);
             t.Link("b", outsidePath);
         }},
        {"replaced by another file", TCompressRefusal::crReplaced,
         [](test::TTempTree& t) {
             t.File("b.new", "another file");
             ASSERT_EQ(::rename(t.Path("b.new").c_str(), t.Path("b").c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Build(volume, {"a", "b", "c"});
        Scan();
        c.Spoil(*tree_);
        struct stat outsideBefore {};
        ASSERT_EQ(::stat(outsidePath.c_str(), &outsideBefore), 0);
        const auto outsideFlags = test::InodeFlags(outsidePath);

        TWorkPool pool(4);
        EXPECT_EQ(Pass({nullptr, OnPool(pool)}), QString::fromStdString(Warning("b")));
        ASSERT_TRUE(outcome_.Failure);
        EXPECT_EQ(outcome_.Failure->Reason.Refusal, c.Reason);
        EXPECT_EQ(outcome_.FailureDetail(kUsSettings).toStdString(),
                  os::CompressRefusalText(outcome_.Failure->Reason) +
                      " 1 file was compressed before it (1.0 MB).");
        EXPECT_EQ(target_.Checked, (std::vector<std::string>{tree_->Path("a"), tree_->Path("b")}));
        EXPECT_EQ(target_.Asked, std::vector<std::string>{tree_->Path("a")});
        EXPECT_TRUE(Compressed("a"));
        EXPECT_EQ(test::Extents(tree_->Path("c")).Encoded, 0) << "rows after it are not touched";
        EXPECT_EQ(test::InodeFlags(tree_->Path("c")), std::optional<int>(0));
        EXPECT_EQ(list_.RowCount(), 3);
        // The file outside stays byte for byte and flag for flag.
        struct stat outsideAfter {};
        ASSERT_EQ(::stat(outsidePath.c_str(), &outsideAfter), 0);
        EXPECT_EQ(test::InodeFlags(outsidePath), outsideFlags);
        EXPECT_EQ(outsideAfter.st_ctim.tv_nsec, outsideBefore.st_ctim.tv_nsec);
        EXPECT_EQ(test::ReadAll(outsidePath), "outside the folder");
    }
}

// Files in snapshots share their data: compressing them would store it twice. A read-only
// snapshot cannot be changed at all.
TEST_F(CompressionPass, RefusesFilesOfSnapshots) {
    REQUIRE_BTRFS(volume);
    tree_ = std::make_unique<test::TTempTree>(volume);
    content_ = test::CompressibleText(1024 * 1024);
    const test::TSubvolume home = test::TSubvolume::Create(tree_->Path("home"));
    AddOld("home/a", content_);
    const test::TSubvolume snapshot =
        test::TSubvolume::Snapshot(home.Path(), tree_->Path("snap"), false);
    const test::TSubvolume frozen =
        test::TSubvolume::Snapshot(home.Path(), tree_->Path("frozen"), true);
    const test::TCompsize before = test::Compsize(tree_->Root());

    const struct {
        const char* Folder;
        TCompressRefusal Reason;
    } cases[] = {{"snap/", TCompressRefusal::crShared},
                 {"frozen/", TCompressRefusal::crReadOnlyVolume},
                 {"home/", TCompressRefusal::crShared}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        list_.Clear();
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        TStaleFileScan scan(fs_, clock, 120, [this](const TFileFacts& f) { list_.Append(f); });
        scan.SearchFolder(tree_->Path(c.Folder));
        ASSERT_EQ(list_.RowCount(), 1);
        EXPECT_EQ(Pass(), QString::fromStdString(tree_->Path(c.Folder) + "a") +
                              " Could Not Be Compressed.");
        ASSERT_TRUE(outcome_.Failure);
        EXPECT_EQ(outcome_.Failure->Reason.Refusal, c.Reason);
        EXPECT_EQ(outcome_.FailureDetail(kUsSettings).toStdString(),
                  os::CompressRefusalText(outcome_.Failure->Reason) +
                      " No file was compressed before it.");
    }
    EXPECT_TRUE(target_.Asked.empty());
    const test::TCompsize after = test::Compsize(tree_->Root());
    EXPECT_EQ(after.DiskUsage, before.DiskUsage) << "no data stored twice";
    for (const char* f : {"home/a", "snap/a", "frozen/a"}) {
        EXPECT_EQ(test::ReadAll(tree_->Path(f)), content_) << f;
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
        Scan();
        const auto flags = test::InodeFlags(tree_->Path("x/one"));
        EXPECT_EQ(Pass(), QString::fromStdString(Warning("x/one")));
        EXPECT_EQ(outcome_.Failure->Reason.Refusal, TCompressRefusal::crNotBtrfs);
        EXPECT_EQ(target_.Checked, std::vector<std::string>{tree_->Path("x/one")});
        EXPECT_TRUE(target_.Asked.empty());
        EXPECT_EQ(test::InodeFlags(tree_->Path("x/one")), flags);
        EXPECT_EQ(test::ReadAll(tree_->Path("x/one")), content_);
    }
}

// On a volume of its own, so that no other test moves its free space: the report's figures
// against compsize, with data that compresses and data that does not, in parallel.
TEST_F(CompressionPass, ReportAgreesWithCompsize) {
    test::TLoopBtrfs loop("768M");
    if (!loop.Mounted()) {
        GTEST_SKIP() << loop.Error();
    }
    tree_ = std::make_unique<test::TTempTree>(loop.Dir());
    content_ = test::CompressibleText(4 * 1024 * 1024);
    std::map<std::string, std::string> files;
    for (int i = 0; i < 24; ++i) {
        files["text/" + std::to_string(i)] = content_;
    }
    for (int i = 0; i < 6; ++i) {
        files["random/" + std::to_string(i)] = RandomBytes(4 * 1024 * 1024, i);
    }
    for (const auto& [name, data] : files) {
        AddOld(name, data);
    }
    Scan();
    ASSERT_EQ(list_.RowCount(), 30);
    const test::TCompsize before = test::Compsize(tree_->Root());

    TSurveyProgress progress;
    TCompressionOptions options;
    options.Progress = &progress;
    TWorkPool pool(4);
    options.ParallelFor = OnPool(pool);
    EXPECT_EQ(Pass(options), "");
    EXPECT_EQ(progress.Done.load(), 30u);
    EXPECT_EQ(progress.BytesDone.load(), 30u * 4 * 1024 * 1024);

    const TCompressionReport& report = outcome_.Report;
    const test::TCompsize after = test::Compsize(tree_->Root());
    EXPECT_EQ(report.CompressedFiles, 24u);
    EXPECT_EQ(report.UnchangedFiles, 6u) << "random data does not compress further";
    EXPECT_EQ(report.CompressedBytes + report.UnchangedBytes, before.Referenced);
    ASSERT_EQ(report.Volumes.size(), 1u);
    EXPECT_EQ(report.Volumes[0].MountPoint, loop.Dir());
    const auto grew = static_cast<double>(report.Volumes[0].FreeAfter) -
                      static_cast<double>(report.Volumes[0].FreeBefore);
    const auto saved = static_cast<double>(before.DiskUsage) - static_cast<double>(after.DiskUsage);
    RecordProperty("free_space_grew", std::to_string(grew));
    RecordProperty("compsize_saved", std::to_string(saved));
    EXPECT_GT(saved, 0.8 * 24 * 4 * 1024 * 1024);
    EXPECT_NEAR(grew, saved, 0.03 * saved)
        << "free space grew " << grew << " (" << report.Volumes[0].FreeBefore << " to "
        << report.Volumes[0].FreeAfter << "), compsize saved " << saved << " (" << before.DiskUsage
        << " to " << after.DiskUsage << ")";
    for (const auto& [name, data] : files) {
        EXPECT_EQ(test::ReadAll(tree_->Path(name)), data) << name;
    }
    // All of the text is held compressed, however busy the machine: a range the request
    // passed over is asked for again.
    EXPECT_EQ(report.HeldBytes, report.DataBytes);
    // The report says it in the locale's numbers.
    EXPECT_EQ(report.Text(kUsSettings).toStdString(),
              "Compressed 24 files (100.7 MB). 6 files did not compress further (25.2 MB). "
              "Free space on " +
                  loop.Dir() + " grew by " +
                  FormatByteSize(static_cast<std::uint64_t>(grew), kUsSettings).toStdString() +
                  ".");
}

// A fake behind the pass's interface, for timing and order that real files cannot pin.
class FakeTarget final : public os::ICompressionTarget {
public:
    os::TCompressResult Check(const std::string& path, const os::TFileId* scanned, os::TRewriteKind,
                              os::TFileStamp& stamp) override {
        if (OnCheck) {
            OnCheck(path);
        }
        std::lock_guard lock(mutex_);
        Checked.push_back(path);
        stamp = os::TFileStamp{scanned != nullptr ? *scanned : os::TFileId{}, Size, 1, 2};
        if (Links.count(path) != 0) {
            return {TCompressRefusal::crLink, 0};
        }
        return RefuseCheck.count(path) != 0 ? os::TCompressResult{TCompressRefusal::crShared, 0}
                                            : os::TCompressResult{};
    }
    os::TCompressResult Rewrite(const std::string& path, const os::TFileId*, os::TRewriteKind,
                                const os::TRewriteGate& gate) override {
        if (Delay.count(path) != 0) {
            std::this_thread::sleep_for(Delay[path]);
        }
        const os::TCompressResult admitted = gate(Size);
        if (OnCompress) {
            OnCompress(path);
        }
        std::lock_guard lock(mutex_);
        Asked.push_back(path);
        if (!admitted.Ok()) {
            return admitted;
        }
        return FailRewrite.count(path) != 0
                   ? os::TCompressResult{TCompressRefusal::crVolumeFull, ENOSPC}
                   : os::TCompressResult{};
    }
    // With Tails, a rewrite's answer waits in a tail, as on a file system that writes later.
    os::TCompressResult StartRewrite(const std::string& path, const os::TFileId* scanned,
                                     os::TRewriteKind kind, const os::TRewriteGate& gate,
                                     std::unique_ptr<os::IRewriteTail>& tail) override {
        const os::TCompressResult asked = Rewrite(path, scanned, kind, gate);
        tail.reset();
        if (Tails && asked.Ok()) {
            tail = std::make_unique<Tail>(*this, path);
        }
        std::lock_guard lock(mutex_);
        Events.push_back("ask " + path);
        return asked;
    }
    bool Held(const std::string&, const os::TFileId& id, os::THeldData& held,
              os::TFileStamp& stamp) override {
        held = os::THeldData{Size, Size};
        stamp = os::TFileStamp{id, Size, 1, 2};
        return true;
    }
    bool VolumeSpace(const std::string&, os::TVolumeSpace& space) override {
        std::lock_guard lock(mutex_);
        space = {"/data", 7, Free, 1ull << 40};
        return true;
    }
    bool Sync(const std::string&) override {
        std::lock_guard lock(mutex_);
        Free += 1500;
        return true;
    }

    bool Tails = false;
    std::set<std::string> RefuseCheck, FailRewrite, FailTail, Links;
    std::vector<std::string> Events;
    std::map<std::string, std::chrono::milliseconds> Delay;
    std::function<void(const std::string&)> OnCompress, OnCheck;
    std::vector<std::string> Checked, Asked;
    std::uint64_t Size = 1000;
    std::uint64_t Free = 100'000'000'000;

private:
    class Tail final : public os::IRewriteTail {
    public:
        Tail(FakeTarget& target, std::string path) : target_(target), path_(std::move(path)) {}
        os::TCompressResult Finish() override {
            std::lock_guard lock(target_.mutex_);
            target_.Events.push_back("finish " + path_);
            return target_.FailTail.count(path_) != 0
                       ? os::TCompressResult{TCompressRefusal::crSystem, EIO}
                       : os::TCompressResult{};
        }

    private:
        FakeTarget& target_;
        std::string path_;
    };

    std::mutex mutex_;
};

TFileList& Rows(TFileList& list, int count) {
    for (int i = 0; i < count; ++i) {
        list.Append(TFileFacts{"/d/", std::string(1, static_cast<char>('a' + i)), 45000, 1000,
                               false, os::TFileId{1, static_cast<std::uint64_t>(100 + i)}});
    }
    return list;
}

TEST(CompressionPassRows, NothingToAskMeansNothingShown) {
    FakeTarget target;
    TFileList list(kUs);
    EXPECT_FALSE(CompressRows(list, target).AskedAnything());
    list.Append(TFileFacts{"/d/", "one", 45000, 1, true});
    list.Append(TFileFacts{"/d/", "two", 45000, 1, true});
    const TCompressionOutcome outcome = CompressRows(list, target);
    EXPECT_FALSE(outcome.AskedAnything());
    EXPECT_EQ(outcome.Report.AlreadyFiles, 2u);
    EXPECT_TRUE(target.Checked.empty());
}

TEST(CompressionPassRows, WarningKeepsThePathBytes) {
    FakeTarget target;
    TFileList list(kUs);
    list.Append(TFileFacts{"/d\xff/", "f", 45000, 1, false});
    target.RefuseCheck.insert("/d\xff/f");
    const TCompressionOutcome outcome = CompressRows(list, target);
    ASSERT_TRUE(outcome.Failure);
    EXPECT_EQ(outcome.Failure->FullPath, "/d\xff/f");
    EXPECT_EQ(target.Checked, std::vector<std::string>{"/d\xff/f"});
    EXPECT_TRUE(target.Asked.empty());
}

// A file's tail (the wait for its last piece) is finished once the next file has been asked
// for, and every tail before the report. A tail that fails is its file's failure and keeps
// further files from starting; the one asked for meanwhile counts as already under way.
TEST(CompressionPassRows, TailsAreFinishedOneFileBehind) {
    FakeTarget target;
    target.Tails = true;
    TFileList list(kUs);
    Rows(list, 4);
    const TCompressionOutcome done = CompressRows(list, target);
    EXPECT_FALSE(done.Failure);
    EXPECT_EQ(done.Report.CompressedFiles, 4u);
    EXPECT_EQ(target.Events,
              (std::vector<std::string>{"ask /d/a", "ask /d/b", "finish /d/a", "ask /d/c",
                                        "finish /d/b", "ask /d/d", "finish /d/c", "finish /d/d"}));

    target.Events.clear();
    target.FailTail.insert("/d/b");
    const TCompressionOutcome failed = CompressRows(list, target);
    ASSERT_TRUE(failed.Failure);
    EXPECT_EQ(failed.Failure->FullPath, "/d/b");
    EXPECT_EQ(failed.Failure->Reason.Refusal, TCompressRefusal::crSystem);
    EXPECT_EQ(target.Events, (std::vector<std::string>{"ask /d/a", "ask /d/b", "finish /d/a",
                                                       "ask /d/c", "finish /d/b", "finish /d/c"}));
    EXPECT_EQ(failed.Report.BeforeFailureFiles, 1u);
    EXPECT_EQ(failed.Report.AfterFailureFiles, 1u);
}

// In parallel, the failure named is the first in list order, not the first in time; files
// after a refusal found by the checks are never rewritten.
TEST(CompressionPassRows, ParallelFailuresAreReportedInListOrder) {
    FakeTarget target;
    TFileList list(kUs);
    Rows(list, 8);
    target.FailRewrite = {"/d/b", "/d/d"};
    target.Delay["/d/b"] = std::chrono::milliseconds(100);
    target.RefuseCheck = {"/d/g"};
    TWorkPool pool(4);
    const TCompressionOutcome outcome = CompressRows(list, target, {nullptr, OnPool(pool)});
    ASSERT_TRUE(outcome.Failure);
    EXPECT_EQ(outcome.Failure->FullPath, "/d/b");
    EXPECT_EQ(outcome.Failure->Reason.Error, ENOSPC);
    EXPECT_EQ(target.Checked.size(), 7u) << "checks stop at the refusal";
    for (const std::string& asked : target.Asked) {
        EXPECT_LT(asked, "/d/g") << "nothing at or after the refusal is rewritten";
    }
}

TEST(CompressionPassRows, CancelStopsAfterTheFilesBeingRewritten) {
    FakeTarget target;
    TFileList list(kUs);
    Rows(list, 6);
    TSurveyProgress progress;
    target.OnCompress = [&progress](const std::string& path) {
        if (path == "/d/b") {
            progress.Cancel();
        }
    };
    const TCompressionOutcome outcome = CompressRows(list, target, {&progress, {}});
    EXPECT_FALSE(outcome.Failure);
    EXPECT_EQ(target.Asked, (std::vector<std::string>{"/d/a", "/d/b"}));
    EXPECT_EQ(progress.Done.load(), 2u);
    EXPECT_EQ(progress.Total.load(), 6u);
    EXPECT_TRUE(outcome.Report.Cancelled);
    EXPECT_EQ(outcome.Report.Text(kUsSettings),
              "Stopped after 2 of 6 files. Compressed 2 files (2.0 KB). Free space on /data grew "
              "by 1.5 KB.");
}

// Going on past refusals: refused and failed files are left out, every other file is
// rewritten, and all of them come back in list order, on one thread or several.
TEST(CompressionPassRows, KeepGoingRewritesAroundRefusalsAndFailures) {
    for (const unsigned threads : {1u, 4u}) {
        FakeTarget target;
        TFileList list(kUs);
        Rows(list, 7);
        target.RefuseCheck = {"/d/b", "/d/f"};
        target.FailRewrite = {"/d/d"};
        target.Delay["/d/d"] = std::chrono::milliseconds(50);
        TWorkPool pool(threads);
        TCompressionOptions options;
        if (threads > 1) {
            options.ParallelFor = OnPool(pool);
        }
        options.KeepGoing = true;
        const TCompressionOutcome outcome = CompressRows(list, target, options);
        std::vector<std::string> refused;
        for (const TCompressionFailure& failure : outcome.Refusals) {
            refused.push_back(failure.FullPath);
        }
        EXPECT_EQ(refused, (std::vector<std::string>{"/d/b", "/d/d", "/d/f"})) << threads;
        ASSERT_TRUE(outcome.Failure);
        EXPECT_EQ(outcome.Failure->FullPath, "/d/b");
        EXPECT_EQ(outcome.Refusals[1].Reason.Error, ENOSPC);
        std::sort(target.Asked.begin(), target.Asked.end());
        EXPECT_EQ(target.Asked, (std::vector<std::string>{"/d/a", "/d/c", "/d/d", "/d/e", "/d/g"}))
            << threads;
        EXPECT_EQ(outcome.Report.PlannedFiles, 5u);
        EXPECT_EQ(outcome.Report.CompressedFiles, 4u);
    }
}

// A stop while many rows are checked is heard at the next row: nothing is rewritten, and
// the report says the pass was stopped.
TEST(CompressionPassRows, CancelIsHeardDuringTheChecks) {
    FakeTarget target;
    TFileList list(kUs);
    constexpr int kRows = 300'000;
    for (int i = 0; i < kRows; ++i) {
        list.Append(TFileFacts{"/d/", "f" + std::to_string(i), 45000, 1000, false,
                               os::TFileId{1, static_cast<std::uint64_t>(100 + i)}});
    }
    TSurveyProgress progress;
    std::size_t checks = 0;
    target.OnCheck = [&](const std::string&) {
        if (++checks == 1000) {
            progress.Cancel();
        }
    };
    TWorkPool pool(4);
    const TCompressionOutcome outcome = CompressRows(list, target, {&progress, OnPool(pool)});
    EXPECT_EQ(target.Checked.size(), 1000u);
    EXPECT_TRUE(target.Asked.empty());
    EXPECT_TRUE(outcome.Report.Cancelled);
    EXPECT_FALSE(outcome.Failure);
    EXPECT_EQ(outcome.Report.Text(kUsSettings), "Stopped before any file was compressed.");
}

} // namespace
