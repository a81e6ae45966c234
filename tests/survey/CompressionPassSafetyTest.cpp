// The pass where it could cost space, repeat itself or overstep its stop rule: each on a
// btrfs volume of its own (nearly full, with a quota, filling up meanwhile), with data that
// does not compress, links, hard links and a file of another user. Contents are compared
// after their cached pages are dropped.
#include "app/survey/CompressionPass.h"
#include "app/survey/CompressionRecord.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/WorkPool.h"
#include "platform/os/Compression.h"
#include "platform/os/LocalCompressionTarget.h"
#include "platform/os/LocalFileSystem.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using os::TCompressRefusal;

constexpr std::uint64_t kMiB = 1024 * 1024;
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const vcl::TFormatSettings kUsSettings = vcl::TFormatSettings::FromLocale(kUs);

std::string RandomBytes(std::size_t bytes, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t v = random();
        std::memcpy(data.data() + i, &v, 8);
    }
    return data;
}

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs vfs {};
    EXPECT_EQ(::statvfs(path.c_str(), &vfs), 0);
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// The machine's target; a hook runs before each rewrite (another program at work), and the
// rewrites are noted.
class HookedTarget final : public os::ICompressionTarget {
public:
    os::TCompressResult Check(const std::string& path, const os::TFileId* expected,
                              os::TRewriteKind kind, os::TFileStamp& stamp) override {
        return real_.Check(path, expected, kind, stamp);
    }
    os::TCompressResult Rewrite(const std::string& path, const os::TFileId* expected,
                                os::TRewriteKind kind, const os::TRewriteGate& gate) override {
        {
            std::lock_guard lock(mutex_);
            Asked.push_back(path);
        }
        if (BeforeRewrite) {
            BeforeRewrite(path);
        }
        int pieces = 0;
        const os::TRewriteGate counted = [&](std::uint64_t bytes) {
            const os::TCompressResult admitted = gate(bytes);
            if (OnPiece) {
                OnPiece(pieces++);
            }
            return admitted;
        };
        return real_.Rewrite(path, expected, kind, counted);
    }
    bool Held(const std::string& path, const os::TFileId& expected, os::THeldData& held,
              os::TFileStamp& stamp) override {
        return real_.Held(path, expected, held, stamp);
    }
    bool VolumeSpace(const std::string& path, os::TVolumeSpace& space) override {
        return real_.VolumeSpace(path, space);
    }
    bool Sync(const std::string& mountPoint) override { return real_.Sync(mountPoint); }

    std::function<void(const std::string&)> BeforeRewrite;
    std::function<void(int piece)> OnPiece;
    std::vector<std::string> Asked;

private:
    std::mutex mutex_;
    os::TLocalCompressionTarget real_;
};

// A tree of old files on a volume, scanned into a list, and the pass over it with a record
// of its own.
class PassSafety : public ::testing::Test {
protected:
    // A btrfs of its own, or the shared test volume where only the files matter.
    bool OwnVolume(const std::string& size) {
        loop_ = std::make_unique<test::TLoopBtrfs>(size);
        if (!loop_->Mounted()) {
            return false;
        }
        tree_ = std::make_unique<test::TTempTree>(loop_->Dir());
        return true;
    }
    void SharedVolume(const std::string& volume) {
        tree_ = std::make_unique<test::TTempTree>(volume);
    }
    void AddOld(const std::string& relative, const std::string& content) {
        tree_->File(relative, content);
        tree_->SetAccessTime(relative, test::UtcSeconds(2001, 1, 1));
        test::SyncFile(tree_->Path(relative));
        contents_[relative] = content;
    }
    void Scan() {
        list_.Clear();
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        TStaleFileScan scan(fs_, clock, 120, [this](const TFileFacts& f) { list_.Append(f); });
        scan.SearchFolder(tree_->Root());
    }
    TCompressionOutcome Pass(TCompressionOptions options = {}) {
        options.Record = &record_;
        return CompressRows(list_, target_, options);
    }
    // Leaves about `free` bytes free on the own volume, with space taken but no data written.
    void FillUntilFree(std::uint64_t free) {
        const std::string filler = loop_->Dir() + "/filler-" + std::to_string(fillers_++);
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(os::SyncFileSystem(loop_->Dir()));
        const std::uint64_t now = FreeBytes(loop_->Dir());
        ASSERT_GT(now, free);
        ASSERT_EQ(::fallocate(fd, 0, 0, static_cast<off_t>(now - free)), 0) << std::strerror(errno);
        ::close(fd);
        ASSERT_TRUE(os::SyncFileSystem(loop_->Dir()));
    }
    void RemoveFillers() {
        for (int i = 0; i < fillers_; ++i) {
            ::unlink((loop_->Dir() + "/filler-" + std::to_string(i)).c_str());
        }
        ASSERT_TRUE(os::SyncFileSystem(loop_->Dir()));
    }
    void ExpectIntact() {
        for (const auto& [relative, content] : contents_) {
            const std::string path = tree_->Path(relative);
            test::DropCachedData(path);
            EXPECT_TRUE(test::ReadAll(path) == content) << path << " changed";
        }
    }
    std::string Mount() const { return loop_->Dir(); }

    std::unique_ptr<test::TLoopBtrfs> loop_;
    std::unique_ptr<test::TTempTree> tree_;
    std::map<std::string, std::string> contents_;
    int fillers_ = 0;
    os::TLocalFileSystem fs_;
    HookedTarget target_;
    TCompressionRecord record_;
    TFileList list_{kUs};
};

// Where the test volume is, a loop volume of its own can be made too (root, loop devices).
#define REQUIRE_OWN_BTRFS(size)                                                                    \
    REQUIRE_BTRFS(volume);                                                                         \
    if (!OwnVolume(size)) {                                                                        \
        GTEST_SKIP() << loop_->Error();                                                            \
    }

// A nearly full 1 GiB volume: text is rewritten piece by piece (a sync between pieces
// frees what they replaced) and the free space never drops below the reserve; data that
// does not compress keeps its old extents until it is rewritten whole, so it is refused with
// its reason once the reserve would be broken, and the checks refuse a file when not even
// one piece fits.
TEST_F(PassSafety, NeverUsesTheReserveOfANearlyFullVolume) {
    REQUIRE_OWN_BTRFS("1G");
    const std::uint64_t reserve = SpaceReserve(1024 * kMiB);
    EXPECT_EQ(reserve, 32 * kMiB) << "a small volume keeps the floor";
    AddOld("a-text", test::CompressibleText(30 * kMiB));
    AddOld("b-random", RandomBytes(16 * kMiB, 1));
    AddOld("c-text", test::CompressibleText(2 * kMiB));
    // Room for the random data's new copy above the reserve, not for the text's.
    FillUntilFree(60'000'000);
    Scan();
    ASSERT_EQ(list_.RowCount(), 3);
    // One rewrite at a time: in parallel the random data may be refused while the text's
    // old extents still hold their space, which is as sound but not what this pins.
    const TCompressionOutcome fits = Pass();
    EXPECT_FALSE(fits.Failure) << fits.FailureDetail().toStdString();
    EXPECT_EQ(fits.Report.CompressedFiles, 2u);
    EXPECT_EQ(fits.Report.UnchangedFiles, 1u);
    EXPECT_GE(FreeBytes(Mount()), reserve) << "the pass left less than the reserve";
    ExpectIntact();

    RemoveFillers();
    AddOld("d-random", RandomBytes(30 * kMiB, 2));
    AddOld("e-text", test::CompressibleText(2 * kMiB));
    FillUntilFree(45'000'000);
    Scan();
    target_.Asked.clear();
    const TCompressionOutcome outcome = Pass();
    EXPECT_GE(FreeBytes(Mount()), reserve) << "the pass left less than the reserve";
    ASSERT_TRUE(outcome.Failure);
    EXPECT_EQ(outcome.Failure->FullPath, tree_->Path("d-random"));
    EXPECT_EQ(outcome.Failure->Reason.Refusal, TCompressRefusal::crNoRoom);
    EXPECT_EQ(outcome.FailureDetail(kUsSettings).toStdString(),
              "There is not enough free space on " + Mount() +
                  " to rewrite it safely. No file was compressed before it.");
    EXPECT_EQ(test::Extents(tree_->Path("e-text")).Encoded, 0) << "rows after it untouched";
    const int flags = test::InodeFlags(tree_->Path("d-random")).value_or(-1);
    EXPECT_EQ(flags & FS_COMPR_FL, 0) << "the refused file keeps its flags: " << flags;
    ExpectIntact();

    if (FreeBytes(Mount()) > reserve + 4 * kMiB) {
        FillUntilFree(reserve + 4 * kMiB);
    }
    target_.Asked.clear();
    const TCompressionOutcome refused = Pass();
    ASSERT_TRUE(refused.Failure);
    EXPECT_EQ(refused.Failure->FullPath, tree_->Path("d-random"));
    EXPECT_EQ(refused.Failure->Reason.Refusal, TCompressRefusal::crNoRoom);
    EXPECT_TRUE(target_.Asked.empty()) << "refused by the checks";
    ExpectIntact();
}

// A quota reached in the middle of a rewrite is that file's refusal, with its reason.
TEST_F(PassSafety, AQuotaReachedIsARefusal) {
    REQUIRE_OWN_BTRFS("1G");
    const std::string sub = Mount() + "/limited";
    if (test::RunCommand("btrfs quota enable " + Mount() + " && btrfs subvolume create " + sub +
                         " >/dev/null && btrfs qgroup limit 45M " + sub) != 0) {
        GTEST_SKIP() << "qgroups are not available here";
    }
    tree_ = std::make_unique<test::TTempTree>(sub);
    AddOld("a-random", RandomBytes(40 * kMiB, 2));
    AddOld("b-text", test::CompressibleText(kMiB));
    test::RunCommand("btrfs quota rescan -w " + Mount() + " >/dev/null");
    Scan();
    const TCompressionOutcome outcome = Pass();
    ASSERT_TRUE(outcome.Failure);
    EXPECT_EQ(outcome.Failure->FullPath, tree_->Path("a-random"));
    EXPECT_EQ(outcome.Failure->Reason.Refusal, TCompressRefusal::crQuota)
        << outcome.Failure->ReasonText().toStdString();
    EXPECT_EQ(outcome.Failure->ReasonText(), "A disk quota is used up; it was left as it was.");
    EXPECT_EQ(target_.Asked, std::vector<std::string>{tree_->Path("a-random")});
    ExpectIntact();
}

// Another program fills the volume while the pass runs: the next piece is refused, the
// pass takes nothing of what is left, and no file is left bigger.
TEST_F(PassSafety, AVolumeFillingMeanwhileStopsThePass) {
    REQUIRE_OWN_BTRFS("1G");
    for (const char* name : {"a", "b", "c", "d"}) {
        AddOld(name, test::CompressibleText(12 * kMiB));
    }
    Scan();
    std::uint64_t leftByOther = 0;
    target_.BeforeRewrite = [&](const std::string& path) {
        if (path == tree_->Path("c")) {
            FillUntilFree(SpaceReserve(1024 * kMiB) / 2);
            leftByOther = FreeBytes(Mount());
        }
    };
    const TCompressionOutcome outcome = Pass();
    ASSERT_TRUE(outcome.Failure);
    EXPECT_EQ(outcome.Failure->FullPath, tree_->Path("c"));
    EXPECT_EQ(outcome.Failure->Reason.Refusal, TCompressRefusal::crNoRoom);
    EXPECT_EQ(outcome.Report.BeforeFailureFiles, 2u);
    EXPECT_EQ(outcome.Report.AfterFailureFiles, 0u);
    EXPECT_EQ(test::Extents(tree_->Path("d")).Encoded, 0);
    EXPECT_GE(FreeBytes(Mount()), leftByOther);
    ExpectIntact();
}

// Data btrfs declines is rewritten once: the second pass over the unchanged file leaves it
// alone (from the record), and so does a scan's Compressed column; a change brings it back.
TEST_F(PassSafety, DeclinedDataIsNotRewrittenTwice) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    test::TTempTree state;
    const std::string file = state.Path("state/declined");
    record_ = TCompressionRecord::Load(file);
    AddOld("photo", RandomBytes(20 * kMiB, 3));
    AddOld("text", test::CompressibleText(kMiB));
    Scan();
    const TCompressionOutcome first = Pass();
    EXPECT_FALSE(first.Failure);
    EXPECT_EQ(first.Report.CompressedFiles, 1u);
    EXPECT_EQ(first.Report.UnchangedFiles, 1u);

    // A later run: the record from its file, a new scan.
    record_ = TCompressionRecord::Load(file);
    EXPECT_EQ(record_.Size(), 1u);
    Scan();
    target_.Asked.clear();
    const TCompressionOutcome second = Pass();
    EXPECT_TRUE(target_.Asked.empty()) << "nothing rewritten again";
    EXPECT_EQ(second.Report.DeclinedFiles, 1u);
    EXPECT_EQ(second.Report.Text(kUsSettings),
              "1 file was left alone: btrfs declined to compress the data before and it has not "
              "changed (21.0 MB). 1 file was already compressed and left alone (1.0 MB).");
    // The column: shown compressed, as the window's and the command line's scans show it.
    TFileList shown(kUs);
    test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
    TStaleFileScan scan(
        fs_, clock, 120,
        ShowingDeclined([&shown](const TFileFacts& f) { shown.Append(f); }, record_, target_));
    scan.SearchFolder(tree_->Root());
    ASSERT_EQ(shown.RowCount(), 2);
    EXPECT_EQ(shown.CellText(0, TFileList::colCompressed), "Compressed");
    ExpectIntact();

    // Changed data is asked again.
    AddOld("photo", RandomBytes(20 * kMiB, 4));
    Scan();
    target_.Asked.clear();
    Pass();
    EXPECT_EQ(target_.Asked, std::vector<std::string>{tree_->Path("photo")});
    ExpectIntact();
}

// A damaged or foreign record starts afresh and never fails the pass; the access time of
// the files stays where the scan found it.
TEST_F(PassSafety, ADamagedRecordStartsAfreshAndAccessTimesStay) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    test::TTempTree state;
    const std::string file = state.Path("declined");
    for (const char* damage : {"", "dormavik-declined 1\n1 2 x\n\xff\xfe\n", "\0\0\0garbage"}) {
        SCOPED_TRACE(damage);
        std::ofstream(file) << damage;
        record_ = TCompressionRecord::Load(file);
        EXPECT_EQ(record_.Size(), 0u);
        contents_.clear();
        AddOld("random", RandomBytes(2 * kMiB, 5));
        Scan();
        EXPECT_FALSE(Pass().Failure);
        struct stat st {};
        ASSERT_EQ(::stat(tree_->Path("random").c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, test::UtcSeconds(2001, 1, 1));
        EXPECT_EQ(TCompressionRecord::Load(file).Size(), 1u) << "the new record was saved";
    }
    // A folder that cannot be made: the pass still runs.
    record_ = TCompressionRecord::Load("/proc/no-such-folder/declined");
    Scan();
    EXPECT_FALSE(Pass().Failure);
}

// A mostly compressible file counts as compressed, with the share that is.
TEST_F(PassSafety, APartlyCompressedFileCountsWithItsShare) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    AddOld("mixed", RandomBytes(4 * kMiB, 6) + test::CompressibleText(12 * kMiB));
    Scan();
    const TCompressionOutcome outcome = Pass();
    EXPECT_FALSE(outcome.Failure);
    EXPECT_EQ(outcome.Report.CompressedFiles, 1u);
    EXPECT_EQ(outcome.Report.UnchangedFiles, 0u);
    EXPECT_EQ(outcome.Report.DataBytes, 16 * kMiB);
    EXPECT_EQ(outcome.Report.HeldBytes, 12 * kMiB);
    EXPECT_TRUE(outcome.Report.Text(kUsSettings)
                    .startsWith("Compressed 1 file (16.8 MB, 12.6 MB of it held compressed)."));
    ExpectIntact();
}

// Two names of one file are one rewrite and one count; a link to a file among the rows is
// left alone, counted, and the rows after it are compressed.
TEST_F(PassSafety, HardLinksOnceAndLinksLeftAlone) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    AddOld("a", test::CompressibleText(kMiB));
    ASSERT_EQ(::link(tree_->Path("a").c_str(), tree_->Path("b-same").c_str()), 0);
    AddOld("d", test::CompressibleText(kMiB));
    tree_->Link("c-link", tree_->Path("d"));
    Scan();
    ASSERT_EQ(list_.RowCount(), 4);
    TWorkPool pool(4);
    const TCompressionOutcome outcome = Pass({nullptr, OnPool(pool)});
    EXPECT_FALSE(outcome.Failure);
    std::sort(target_.Asked.begin(), target_.Asked.end());
    EXPECT_EQ(target_.Asked, (std::vector<std::string>{tree_->Path("a"), tree_->Path("d")}));
    EXPECT_EQ(outcome.Report.CompressedFiles, 2u);
    EXPECT_EQ(outcome.Report.LinksLeftAlone, 1u);
    EXPECT_TRUE(outcome.Report.Text(kUsSettings)
                    .contains("1 link to a file was left alone (links are not followed)."));
    ExpectIntact();
}

// Run as an ordinary user: a file of another user that is open to all for writing passes
// every check but the flag's; it is refused by the checks, so the rows after it are never
// rewritten, and the warning counts only the row before it.
TEST_F(PassSafety, AFileOfAnotherUserIsRefusedBeforeAnyRewrite) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(tree_->Root().c_str(), kNobody, kNobody), 0);
    for (const char* name : {"a", "b-theirs", "c", "d", "e"}) {
        AddOld(name, test::CompressibleText(kMiB));
        if (std::string(name) != "b-theirs") {
            ASSERT_EQ(::chown(tree_->Path(name).c_str(), kNobody, kNobody), 0);
        }
    }
    tree_->Chmod("b-theirs", 0666);
    Scan();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(100);
        }
        TWorkPool pool(4);
        TCompressionOptions options{nullptr, OnPool(pool)};
        os::TLocalCompressionTarget target;
        const TCompressionOutcome outcome = CompressRows(list_, target, options);
        const bool right = outcome.Failure &&
                           outcome.Failure->FullPath == tree_->Path("b-theirs") &&
                           outcome.Failure->Reason.Refusal == TCompressRefusal::crNotPermitted &&
                           outcome.FailureDetail(kUsSettings) ==
                               "You may not change it. 1 file was compressed before it (1.0 MB).";
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "could not become an ordinary user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the refusal, or what it says was done, is wrong";
    EXPECT_GT(test::Extents(tree_->Path("a")).Encoded, 0);
    for (const char* after : {"b-theirs", "c", "d", "e"}) {
        EXPECT_EQ(test::Extents(tree_->Path(after)).Encoded, 0) << after << " was touched";
    }
    ExpectIntact();
}

// A stop during a long rewrite is heard at the next piece: the file is left part rewritten
// (every byte intact), counted, and the pass says it was stopped; a stop before the first
// piece leaves the file not started.
TEST_F(PassSafety, AStopIsHeardInsideALongRewrite) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    AddOld("big", test::CompressibleText(64 * kMiB));
    AddOld("later", test::CompressibleText(kMiB));
    Scan();
    TSurveyProgress progress;
    target_.OnPiece = [&](int piece) {
        if (piece == 1) {
            progress.Cancel();
        }
    };
    TCompressionOptions options;
    options.Progress = &progress;
    const TCompressionOutcome outcome = Pass(options);
    EXPECT_TRUE(outcome.Report.Cancelled);
    EXPECT_EQ(outcome.Report.RewrittenFiles(), 1u);
    EXPECT_EQ(outcome.Report.Text(kUsSettings).left(20), "Stopped after 1 of 2");
    const test::TExtentReport big = test::Extents(tree_->Path("big"));
    EXPECT_GT(big.Encoded, 0);
    EXPECT_LT(big.Encoded, big.Extents) << "the rest of the file was not rewritten";
    EXPECT_EQ(test::Extents(tree_->Path("later")).Encoded, 0);
    ExpectIntact();

    TSurveyProgress stopped;
    stopped.Cancel();
    options.Progress = &stopped;
    target_.Asked.clear();
    EXPECT_EQ(Pass(options).Report.RewrittenFiles(), 0u);
    EXPECT_TRUE(target_.Asked.empty()) << "a stop before the checks rewrites nothing";
}

// Decompressing: the rows shown compressed are rewritten as they are and unmarked, their
// bytes and times kept; a file another program has open for writing is refused, untouched.
TEST_F(PassSafety, DecompressStoresTheDataAsItIs) {
    REQUIRE_BTRFS(volume);
    SharedVolume(volume);
    AddOld("a", test::CompressibleText(20 * kMiB));
    AddOld("b-open", test::CompressibleText(kMiB));
    AddOld("c", test::CompressibleText(kMiB));
    Scan();
    ASSERT_FALSE(Pass().Failure);
    Scan();
    ASSERT_EQ(list_.CellText(0, TFileList::colCompressed), "Compressed");
    struct stat before {};
    ASSERT_EQ(::stat(tree_->Path("a").c_str(), &before), 0);

    TCompressionOptions options;
    options.Kind = os::TRewriteKind::rkDecompress;
    options.KeepGoing = true;
    const int writer = ::open(tree_->Path("b-open").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const TCompressionOutcome outcome = Pass(options);
    ::close(writer);
    ASSERT_EQ(outcome.Refusals.size(), 1u);
    EXPECT_EQ(outcome.Refusals[0].FullPath, tree_->Path("b-open"));
    EXPECT_EQ(outcome.Refusals[0].Reason.Refusal, TCompressRefusal::crInUse);
    EXPECT_EQ(outcome.Refusals[0].Text().toStdString(),
              tree_->Path("b-open") + " Could Not Be Decompressed.");
    EXPECT_EQ(outcome.Report.CompressedFiles, 2u);
    EXPECT_TRUE(outcome.Report.Text(kUsSettings).startsWith("Decompressed 2 files (22.0 MB)."));
    for (const char* name : {"a", "c"}) {
        EXPECT_EQ(test::Extents(tree_->Path(name)).Encoded, 0) << name;
        EXPECT_EQ(test::InodeFlags(tree_->Path(name)).value_or(-1) & (FS_COMPR_FL | FS_NOCOMP_FL),
                  0)
            << name;
    }
    EXPECT_GT(test::Extents(tree_->Path("b-open")).Encoded, 0) << "the refused file untouched";
    struct stat after {};
    ASSERT_EQ(::stat(tree_->Path("a").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    ExpectIntact();
}

} // namespace
