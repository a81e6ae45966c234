// The walk on a pool of threads gives the one-thread walk's rows, in its order, on trees
// built to tell them apart: equal names, links into the tree and back, deep trees.
#include "app/survey/FileList.h"
#include "app/survey/StaleFileScan.h"
#include "app/survey/SurveyContext.h"
#include "app/survey/WorkPool.h"
#include "platform/os/LocalFileSystem.h"
#include "platform/os/linux/DiskKindLinux.h"
#include "tests/support/BtrfsVolume.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/FileProbe.h"
#include "tests/support/TempTree.h"
#include "tests/survey/InjectedFaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// The facts of one row, as the sink got them.
struct Row {
    std::string Path;
    std::string Name;
    vcl::TDayNumber Day;
    std::uint64_t Size;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.Path << row.Name;
}

struct ScanResult {
    std::vector<Row> Rows;
    std::vector<QStringList> Texts; // the list's rows in its order, every column
    unsigned Threads = 0;
};

// Scans `folder` with `threads` threads, a clock that turns to the next day after
// `midnightAfter` readings, and a day count that lists about half of a tree whose files
// were last read on alternating days.
ScanResult Scan(os::IFileSystem& fs, const std::string& folder, unsigned threads,
                int midnightAfter = -1, TSurveyProgress* progress = nullptr) {
    test::TFakeClock clock({2024, 5, 20, 23, 59, 59, 0});
    if (midnightAfter >= 0) {
        clock.MoveAfter(midnightAfter, {2024, 5, 21, 0, 0, 0, 0});
    }
    ScanResult result;
    TFileList list(kUs);
    TStaleFileScan scan(fs, clock, 120, [&](const TFileFacts& f) {
        result.Rows.push_back({std::string(f.Path), std::string(f.Name), f.LastAccessDay, f.Size});
        list.Append(f);
    });
    TWorkPool pool(std::max(threads, 1u));
    scan.SetPool(&pool);
    scan.SetProgress(progress);
    scan.SearchFolder(folder);
    result.Threads = scan.ThreadsUsed();
    for (int r = 0; r < list.RowCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < TFileList::colCount; ++c) {
            texts << list.CellText(r, c);
        }
        result.Texts.push_back(texts);
    }
    return result;
}

// 121 days before 21 May 2024 at noon UTC: not listed on the 20th, listed on the 21st.
const std::int64_t kEdge = test::UtcSeconds(2024, 1, 21, 12);
const std::int64_t kOld = test::UtcSeconds(2001, 1, 1, 12);

void OldFile(test::TTempTree& tree, const std::string& relative, std::int64_t when = kOld) {
    tree.File(relative, std::string(relative.size() % 7, 'x'));
    tree.SetAccessTime(relative, when);
}

// Folders with the same file names at every level, so that rows with equal names are many.
void EqualNames(test::TTempTree& tree) {
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 5; ++b) {
            for (int f = 0; f < 8; ++f) {
                const std::string dir = "d" + std::to_string(a) + "/e" + std::to_string(b);
                OldFile(tree, dir + "/same-" + std::to_string(f % 3), f % 2 ? kEdge : kOld);
                OldFile(tree, "d" + std::to_string(a) + "/same-" + std::to_string(f % 4));
            }
        }
    }
}

// A tree built to race: many links to a few shared folders, from places that come before
// and after the folders themselves, links that lead back to an ancestor, and shared
// folders that link to each other.
void ManyLinks(test::TTempTree& tree) {
    for (int s = 0; s < 6; ++s) {
        const std::string shared = "m-shared/s" + std::to_string(s);
        for (int f = 0; f < 15; ++f) {
            OldFile(tree, shared + "/file" + std::to_string(f), f % 3 ? kOld : kEdge);
        }
        OldFile(tree, shared + "/inner/deep-file");
        tree.Link(shared + "/inner/to-next", tree.Path("m-shared/s" + std::to_string((s + 1) % 6)));
        tree.Link(shared + "/back-to-top", tree.Root());
    }
    for (int a = 0; a < 12; ++a) {
        const std::string dir = (a % 2 ? "z-after" : "a-before") + std::to_string(a);
        OldFile(tree, dir + "/own");
        for (int l = 0; l < 8; ++l) {
            tree.Link(dir + "/link" + std::to_string(l),
                      tree.Path("m-shared/s" + std::to_string((a + l) % 6)));
        }
        tree.Link(dir + "/up", tree.Path(dir));
    }
}

TEST(ParallelWalk, RowsAndTheirOrderDoNotDependOnTheThreadCount) {
    const struct {
        const char* Name;
        void (*Build)(test::TTempTree&);
        int MidnightAfter;
    } trees[] = {
        {"equal names", EqualNames, -1},
        {"equal names across midnight", EqualNames, 150},
        {"many links", ManyLinks, -1},
        {"many links across midnight", ManyLinks, 40},
    };
    for (const auto& t : trees) {
        SCOPED_TRACE(t.Name);
        test::TTempTree tree;
        t.Build(tree);
        os::TLocalFileSystem fs;
        const ScanResult one = Scan(fs, tree.Root(), 1, t.MidnightAfter);
        ASSERT_EQ(one.Threads, 1u);
        ASSERT_GT(one.Rows.size(), 50u);
        for (int round = 0; round < 12; ++round) {
            const ScanResult eight = Scan(fs, tree.Root(), 8, t.MidnightAfter);
            ASSERT_EQ(eight.Threads, 8u);
            ASSERT_EQ(eight.Rows, one.Rows) << "round " << round;
            ASSERT_EQ(eight.Texts, one.Texts) << "round " << round;
        }
    }
}

TEST(ParallelWalk, WithoutThreadsToStartTheCallerWalksAlone) {
    test::TTempTree tree;
    ManyLinks(tree);
    os::TLocalFileSystem fs;
    const ScanResult one = Scan(fs, tree.Root(), 1);
    const test::TRefusedThreads refused;
    EXPECT_EQ(Scan(fs, tree.Root(), 8).Rows, one.Rows);
    EXPECT_GE(refused.Refused(), 1);
}

TEST(ParallelWalk, AFolderReachedTwiceIsEnteredWhereTheOneThreadWalkEntersIt) {
    // Three ways into one folder and a link back to the top: one row, at the place the
    // enumeration order reaches first.
    test::TTempTree tree;
    OldFile(tree, "b/real/file");
    tree.Link("a/link", tree.Path("b/real"));
    tree.Link("c/again", tree.Path("b/real"));
    tree.Link("b/real/top", tree.Root());
    os::TLocalFileSystem fs;
    const ScanResult one = Scan(fs, tree.Root(), 1);
    ASSERT_EQ(one.Rows.size(), 1u);
    for (int round = 0; round < 30; ++round) {
        ASSERT_EQ(Scan(fs, tree.Root(), 8).Rows, one.Rows);
    }
}

// The same on a file system in memory whose first folders are slow to read, so that the
// pool reads the later places of a folder first.
TEST(ParallelWalk, LaterPlacesReadFirstDoNotWinOnASlowFileSystem) {
    test::TFakeFileSystem fs;
    const os::TFileId shared{7, 7};
    std::vector<test::TFakeFileSystem::TEntry> top;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "p" + std::to_string(100 + i);
        top.push_back({name, os::faDirectory});
        fs.AddFolder("r/" + name + "/", {{"x", 0}, {"s", os::faDirectory}});
        fs.AddFile("r/" + name + "/x", {kOld, 0, 1, false, {}});
        fs.AddFolder("r/" + name + "/s/", {{"f", 0}}, shared);
        fs.AddFile("r/" + name + "/s/f", {kOld, 0, 2, false, {}});
    }
    fs.AddFolder("r/", top);
    fs.DelayReads(std::chrono::milliseconds(2));
    const ScanResult one = Scan(fs, "r", 1);
    ASSERT_EQ(one.Rows.size(), 21u);
    EXPECT_EQ(one.Rows[1].Path, "r/p100/s/");
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(Scan(fs, "r", 8).Rows, one.Rows);
    }
}

TEST(ParallelWalk, ATreeDeeperThanAnyPathIsWalkedWhole) {
    test::TTempTree tree;
    constexpr int kLevels = 200;
    const std::string deepest = tree.DeepTree(kLevels, kOld);
    ASSERT_GT(deepest.size(), 9u * PATH_MAX);
    os::TLocalFileSystem fs;
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const ScanResult result = Scan(fs, tree.Root(), threads);
        ASSERT_EQ(result.Rows.size(), static_cast<std::size_t>(kLevels));
        EXPECT_EQ(result.Rows.back().Path + result.Rows.back().Name, deepest);
    }
    // The deepest file also answers by its full path, and opens by it.
    os::TFileInformation info;
    EXPECT_TRUE(fs.FileInformation(deepest, info));
    EXPECT_EQ(info.LastAccessSeconds, kOld);
    test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
    std::vector<std::string> examined;
    TStaleFileScan(fs, clock, 120, [&](const TFileFacts& f) {
        examined.push_back(std::string(f.Path) + std::string(f.Name));
    }).ExamineFile(deepest);
    EXPECT_EQ(examined, std::vector<std::string>{deepest});
}

// On btrfs the compressed attribute says how the data is held, read by whichever thread
// reads the folder, relative to it: also below any path's reach.
TEST(ParallelWalk, HowTheDataIsHeldIsReadWhereTheFolderIsRead) {
    REQUIRE_BTRFS(volume);
    test::TTempTree tree(volume);
    const std::string content = test::CompressibleText(256 * 1024);
    ASSERT_TRUE(test::MakeHeldStateFiles(tree, content));
    for (const char* name : {"flagged-late", "unflagged", "plain"}) {
        tree.SetAccessTime(name, kOld);
    }
    // Below any path's reach, in folders whose new files are compressed.
    ASSERT_TRUE(test::SetInodeFlags(tree.Root(), FS_COMPR_FL));
    const std::string deepest = tree.DeepTree(25, kOld, content);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    {
        // The deep files' data on disk, so that their extents say how it is held.
        const int root = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::syncfs(root), 0);
        ::close(root);
    }
    std::map<std::string, bool> held = {{tree.Path("flagged-late"), false},
                                        {tree.Path("unflagged"), true},
                                        {tree.Path("plain"), false}};
    std::string folder = tree.Root();
    for (int level = 0; level < 25; ++level) {
        held[folder + "/file" + std::to_string(level)] = true;
        folder += "/" + std::string(200, 'n');
    }
    ASSERT_EQ(held.count(deepest), 1u);
    os::TLocalFileSystem fs;
    const ScanResult one = Scan(fs, tree.Root(), 1);
    ASSERT_EQ(one.Texts.size(), held.size());
    for (const QStringList& row : one.Texts) {
        const std::string path = (row[TFileList::colPath] + row[TFileList::colName]).toStdString();
        SCOPED_TRACE(path);
        ASSERT_EQ(held.count(path), 1u);
        EXPECT_EQ(row[TFileList::colCompressed], held.at(path) ? "Compressed" : "");
    }
    for (int round = 0; round < 4; ++round) {
        const ScanResult eight = Scan(fs, tree.Root(), 8);
        ASSERT_EQ(eight.Rows, one.Rows) << "round " << round;
        ASSERT_EQ(eight.Texts, one.Texts) << "round " << round;
    }
}

TEST(ParallelWalk, ACancelKeepsAStartOfTheRowsInOrderAndStopsReading) {
    test::TTempTree tree;
    EqualNames(tree);
    os::TLocalFileSystem fs;
    const ScanResult whole = Scan(fs, tree.Root(), 1);
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        // Cancelled from the sink when 40 rows are in.
        TSurveyProgress progress;
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        std::vector<Row> rows;
        TStaleFileScan scan(fs, clock, 120, [&](const TFileFacts& f) {
            rows.push_back({std::string(f.Path), std::string(f.Name), f.LastAccessDay, f.Size});
            if (rows.size() == 40) {
                progress.Cancel();
            }
        });
        TWorkPool pool(threads);
        scan.SetPool(&pool);
        scan.SetProgress(&progress);
        scan.SearchFolder(tree.Root());
        ASSERT_EQ(rows.size(), 40u);
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), whole.Rows.begin()));
        EXPECT_EQ(progress.Listed.load(), 40u);
        EXPECT_GE(progress.Examined.load(), 40u);
        EXPECT_EQ(progress.Current(), rows.back().Path);
    }

    // A slow file system, cancelled from another thread: the walk returns long before it
    // has read every folder.
    test::TFakeFileSystem slow;
    std::vector<test::TFakeFileSystem::TEntry> top;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "f" + std::to_string(i);
        top.push_back({name, os::faDirectory});
        slow.AddFolder("r/" + name + "/", {{"x", 0}});
        slow.AddFile("r/" + name + "/x", {kOld, 0, 1, false, {}});
    }
    slow.AddFolder("r/", top);
    slow.DelayReads(std::chrono::milliseconds(10));
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        slow.OpenedFolders.clear();
        TSurveyProgress progress;
        std::thread canceller([&progress] {
            while (progress.Listed.load() < 3) {
                std::this_thread::yield();
            }
            progress.Cancel();
        });
        const ScanResult result = Scan(slow, "r", threads, -1, &progress);
        canceller.join();
        EXPECT_GE(result.Rows.size(), 3u);
        EXPECT_LT(slow.OpenedFolders.size(), 200u);
        for (std::size_t i = 0; i < result.Rows.size(); ++i) {
            EXPECT_EQ(result.Rows[i].Path, "r/f" + std::to_string(i) + "/");
        }
    }
}

TEST(ParallelWalk, PipesSocketsAndDeviceNodesAreNoFiles) {
    test::TTempTree tree;
    OldFile(tree, "plain");
    tree.Fifo("pipe");
    tree.Link("to-plain", tree.Path("plain"));
    tree.Link("to-pipe", tree.Path("pipe"));
    const std::string socketPath = tree.Path("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    bool devices = ::mknod(tree.Path("char-device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    devices =
        ::mknod(tree.Path("block-device").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0 && devices;
    for (const char* name : {"pipe", "socket", "char-device", "block-device", "to-plain"}) {
        const struct timespec times[2] = {{kOld, 0}, {UTIME_OMIT, 0}};
        ::utimensat(AT_FDCWD, tree.Path(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    os::TLocalFileSystem fs;
    std::vector<std::string> names;
    for (const Row& row : Scan(fs, tree.Root(), 1).Rows) {
        names.push_back(row.Name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "to-plain"}));
    ::close(sock);
    if (!devices) {
        GTEST_SKIP() << "device nodes need root: " << std::strerror(errno);
    }
}

// Mounts a file system of `type` on a new folder while it lives; needs root.
class Mount {
public:
    Mount(const std::string& dir, const char* type) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        mounted_ = ::mount(type, dir.c_str(), type, MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
        error_ = mounted_ ? "" : std::strerror(errno);
    }
    ~Mount() {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string dir_;
    std::string error_;
    bool mounted_ = false;
};

TEST(ParallelWalk, MountsOfTheKernelsPseudoFileSystemsAreSystemFolders) {
    test::TTempTree tree;
    OldFile(tree, "top");
    Mount tmpfs(tree.Path("tmpfs"), "tmpfs");
    if (!tmpfs.Mounted()) {
        GTEST_SKIP() << "mounting needs root: " << tmpfs.Error();
    }
    OldFile(tree, "tmpfs/inside-tmpfs");
    Mount proc(tree.Path("proc"), "proc");
    Mount sysfs(tree.Path("sys"), "sysfs");
    Mount devtmpfs(tree.Path("tmpfs/dev"), "devtmpfs");
    ASSERT_TRUE(proc.Mounted()) << proc.Error();
    ASSERT_TRUE(sysfs.Mounted()) << sysfs.Error();
    os::TLocalFileSystem fs;
    for (const unsigned threads : {1u, 8u}) {
        test::TFakeClock clock({2024, 5, 20, 12, 0, 0, 0});
        std::vector<std::string> rows;
        TStaleFileScan scan(fs, clock, -1, [&](const TFileFacts& f) {
            rows.push_back(std::string(f.Path) + std::string(f.Name));
        });
        TWorkPool pool(threads);
        scan.SetPool(&pool);
        scan.SearchFolder(tree.Root());
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows,
                  (std::vector<std::string>{tree.Path("tmpfs/inside-tmpfs"), tree.Path("top")}));
    }
    // A walk that starts in one is walked: only subfolders carry the attribute.
    const auto folder = os::TLocalFolder::Open(tree.Path("proc"));
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->System());
    EXPECT_FALSE(os::TLocalFolder::Open(tree.Path("tmpfs"))->System());
    const auto root = os::TLocalFolder::Open(tree.Root());
    EXPECT_TRUE(root->OpenFolder("sys")->System());
    EXPECT_FALSE(root->OpenFolder("tmpfs")->System());
    if (devtmpfs.Mounted()) {
        EXPECT_TRUE(os::TLocalFolder::Open(tree.Path("tmpfs/dev"))->System());
    }
}

TEST(ParallelWalk, TheThreadRuleFitsTheDisk) {
    test::TFakeFileSystem fs;
    fs.AddFolder("r/", {});
    fs.AddFolder("s/", {});
    const unsigned all = TWorkPool::DefaultThreads();
    const struct {
        os::TDiskKind Kind;
        unsigned Threads;
    } rules[] = {{os::TDiskKind::Rotating, TSurveyContext::kRotatingThreads},
                 {os::TDiskKind::Virtual, all},
                 {os::TDiskKind::Solid, all},
                 {os::TDiskKind::NoDisk, all}};
    for (const auto& rule : rules) {
        SCOPED_TRACE(os::DiskKindName(rule.Kind));
        fs.SetDiskKind(rule.Kind);
        const TSurveyContext context(fs, {"r/", "s/"});
        EXPECT_EQ(context.Threads(), rule.Threads);
        EXPECT_EQ(context.DiskKind(), rule.Kind);
        EXPECT_EQ(TSurveyContext(fs, {"r/"}, 5).Threads(), 5u);
    }
    EXPECT_EQ(os::SlowerDisk(os::TDiskKind::Virtual, os::TDiskKind::Rotating),
              os::TDiskKind::Rotating);

    // What the kernel's block device folders tell.
    const struct {
        const char* Path;
        const char* Rotational;
        const char* Vendor;
        const char* Model;
        os::TDiskKind Kind;
    } disks[] = {
        {"/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", "1", "", "",
         os::TDiskKind::Virtual},
        {"/sys/devices/pci0000:00/0000:00:05.0/virtio2/host0/target0:0:0/0:0:0:0/block/sda", "1",
         "QEMU", "QEMU HARDDISK", os::TDiskKind::Virtual},
        {"/sys/devices/pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:0/block/sda", "1", "VMware",
         "Virtual disk", os::TDiskKind::Virtual},
        {"/sys/devices/pci0000:00/0000:00:0d.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "1",
         "ATA", "VBOX HARDDISK", os::TDiskKind::Virtual},
        {"/sys/devices/vbd-51712/block/xvda", "1", "", "", os::TDiskKind::Virtual},
        {"/sys/devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0004:00/VMBUS:00/f8b3781b/host0/target0:0:0/"
         "0:0:0:0/block/sda",
         "1", "Msft", "Virtual Disk", os::TDiskKind::Virtual},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "1",
         "ATA", "ST2000DM008-2FR1", os::TDiskKind::Rotating},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0",
         "ATA", "Samsung SSD 870", os::TDiskKind::Solid},
        {"/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "0", "", "",
         os::TDiskKind::Solid},
    };
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.Path);
        EXPECT_EQ(os::KindFromBlockFacts(disk.Path, disk.Rotational, disk.Vendor, disk.Model),
                  disk.Kind);
    }

    // A loop device answers for the disk of its backing file, a btrfs volume for its
    // devices, tmpfs for none.
    test::TTmpfsMount tmpfs;
    if (tmpfs.Mounted()) {
        EXPECT_EQ(os::TLocalFolder::Open(tmpfs.Dir())->DiskKind(), os::TDiskKind::NoDisk);
    }
    const std::string btrfs = test::BtrfsDir();
    if (btrfs.empty()) {
        GTEST_SKIP() << "no btrfs loop volume (DORMAVIK_BTRFS_DIR unset)";
    }
    const std::string image = btrfs.substr(0, btrfs.rfind('/'));
    const os::TDiskKind imageKind = os::DiskKindOf(image);
    EXPECT_EQ(os::TLocalFolder::Open(btrfs)->DiskKind(), imageKind);
    EXPECT_EQ(os::DiskKindOf(btrfs), imageKind);
}

} // namespace
