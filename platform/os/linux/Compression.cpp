#include "platform/os/Compression.h"

#include "platform/os/ExtentState.h"
#include "platform/os/LongPath.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/linux/ExtentMap.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/capability.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

// The kernel's number for zstd in btrfs_ioctl_defrag_range_args::compress_type.
constexpr std::uint32_t kBtrfsCompressZstd = 3;
// A rewrite goes in pieces: each is let through by the gate, so a cancel or a full volume is
// heard within one piece. They grow from the first, the least a rewrite needs of the free
// space, to the last size: each request waits for its own last cluster's compression, so
// small pieces leave the compressing threads idle between them.
constexpr std::uint64_t kPiece = 8ull << 20;
constexpr std::uint64_t kLargestPiece = 64ull << 20;

TCompressResult Refused(TCompressRefusal refusal, int error = 0) {
    return {refusal, error};
}

// What an error of open or of a request says about the file.
constexpr TErrorRefusal kErrnoRefusals[] = {
    {ENOENT, TCompressRefusal::crMissing},       {ENOTDIR, TCompressRefusal::crMissing},
    {EACCES, TCompressRefusal::crNotPermitted},  {EPERM, TCompressRefusal::crNotPermitted},
    {EROFS, TCompressRefusal::crReadOnlyVolume}, {ENOSPC, TCompressRefusal::crVolumeFull},
    {EDQUOT, TCompressRefusal::crQuota},
};

TCompressResult FromErrno(int error) {
    return RefusalOfError(error, kErrnoRefusals);
}

TFileStamp StampOf(const struct stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return TFileStamp{TFileId{st.st_dev, st.st_ino}, static_cast<std::uint64_t>(st.st_size),
                      st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
                      st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

// The folder that holds the last part of `path`, with that part in `name`.
TUniqueFd OpenParent(const std::string& path, std::string& name) {
    const std::size_t last = path.rfind('/');
    if (path.size() >= PATH_MAX || last == std::string::npos || last + 1 == path.size()) {
        return OpenContainingFolder(path, name);
    }
    name.assign(path, last + 1, std::string::npos);
    const std::string folder = last == 0 ? std::string("/") : path.substr(0, last);
    return TUniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The file `name` of `folder`, already held by the O_PATH descriptor `at`, opened with
// `flags`. Through /proc the very inode is opened, so nothing can be swapped in between;
// without /proc it is opened by name again, not following a link and not waiting on a
// pipe, and kept only when it is the same inode.
TUniqueFd Reopen(int folder, const std::string& name, int at, const struct stat& seen, int flags) {
    const std::string self = "/proc/self/fd/" + std::to_string(at);
    TUniqueFd fd(::open(self.c_str(), flags | O_CLOEXEC | O_NOCTTY));
    if (fd || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
        return fd;
    }
    fd.Reset(
        ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat now {};
    if (fd &&
        (::fstat(fd.Get(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino)) {
        fd.Reset();
        errno = ESTALE;
    }
    return fd;
}

// Whether this process may change the inode flags of a file it does not own.
bool MayChangeAnyFlags() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// The flags a rewrite of `kind` sets while it writes, and leaves behind.
int FlagsWhileWriting(int flags, TRewriteKind kind) {
    // "Never compress" and "compress" together would be refused; the user asks for one.
    return kind == TRewriteKind::rkCompress ? (flags | FS_COMPR_FL) & ~FS_NOCOMP_FL
                                            : (flags & ~FS_COMPR_FL) | FS_NOCOMP_FL;
}

int FlagsAfter(int flags, TRewriteKind kind) {
    // Decompressed data keeps the "never compress" mark only as long as it is written.
    return kind == TRewriteKind::rkCompress ? FlagsWhileWriting(flags, kind)
                                            : (flags & ~FS_COMPR_FL);
}

// A written data extent of the file: where it lies and whether it is encoded.
struct PieceExtent {
    std::uint64_t Logical = 0;
    std::uint64_t Physical = 0;
    std::uint64_t Length = 0;
    bool Encoded = false;
};

// Data whose place on disk is not decided yet, or space that holds none.
constexpr std::uint32_t kNotPlaced =
    FIEMAP_EXTENT_UNWRITTEN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN;

PieceExtent ToPieceExtent(const TMappedExtent& e) {
    return {e.Logical, e.Physical, e.Length, (e.Flags & FIEMAP_EXTENT_ENCODED) != 0};
}

// The file at `path` opened for reading and writing, once it is known to be the expected
// regular file on a file system that compresses, with permission to change its flags.
struct Opened {
    TCompressResult Result;
    TUniqueFd Fd;
    int Flags = 0;                    // the inode flags
    std::vector<PieceExtent> Extents; // where its data lay when it was opened, in file order
};

Opened OpenChecked(const std::string& path, const TFileId* expected, TRewriteKind kind,
                   TFileStamp& stamp) {
    Opened opened;
    std::string name;
    const TUniqueFd folder = path.empty() ? TUniqueFd() : OpenParent(path, name);
    if (!folder) {
        opened.Result = FromErrno(path.empty() ? ENOENT : errno);
        return opened;
    }
    // O_PATH runs no driver's open.
    const TUniqueFd at(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    struct stat st {};
    if (::fstat(at.Get(), &st) != 0) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    stamp = StampOf(st);
    if (expected != nullptr && TFileId{st.st_dev, st.st_ino} != *expected) {
        // A link whose target is the expected file was a link when it was looked at; any
        // other difference means the path now names something else.
        bool linkToExpected = false;
        if (S_ISLNK(st.st_mode)) {
            struct stat to {};
            linkToExpected = ::fstatat(folder.Get(), name.c_str(), &to, 0) == 0 &&
                             TFileId{to.st_dev, to.st_ino} == *expected;
        }
        opened.Result =
            Refused(linkToExpected ? TCompressRefusal::crLink : TCompressRefusal::crReplaced);
        return opened;
    }
    if (S_ISLNK(st.st_mode)) {
        opened.Result = Refused(TCompressRefusal::crLink);
        return opened;
    }
    if (!S_ISREG(st.st_mode)) {
        opened.Result = Refused(TCompressRefusal::crNotRegular);
        return opened;
    }
    // Elsewhere the file is not even opened for writing (ext4 would take the flag and never
    // compress). One look at the file system also tells whether it is mounted read-only.
    struct statfs fs {};
    if (::fstatfs(at.Get(), &fs) != 0 ||
        static_cast<unsigned long>(fs.f_type) != BTRFS_SUPER_MAGIC) {
        opened.Result = Refused(TCompressRefusal::crNotBtrfs);
        return opened;
    }
    if ((fs.f_flags & ST_RDONLY) != 0) {
        opened.Result = Refused(TCompressRefusal::crReadOnlyVolume, EROFS);
        return opened;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        opened.Result = Refused(TCompressRefusal::crReadOnlyFile);
        return opened;
    }
    opened.Fd = Reopen(folder.Get(), name, at.Get(), st, O_RDWR);
    if (!opened.Fd) {
        opened.Result = errno == ESTALE ? Refused(TCompressRefusal::crReplaced) : FromErrno(errno);
        return opened;
    }
    // The flag ioctls take an int, whatever their declared type says.
    if (::ioctl(opened.Fd.Get(), FS_IOC_GETFLAGS, &opened.Flags) != 0) {
        opened.Result = FromErrno(errno);
        return opened;
    }
    if ((opened.Flags & FS_NOCOW_FL) != 0) {
        opened.Result = Refused(TCompressRefusal::crNoCow);
        return opened;
    }
    // Only the owner (or a holder of CAP_FOWNER) may change the flags; a file of another
    // user that is open to all for writing would pass every check above and then be refused
    // in the middle of the rewrites.
    if (FlagsWhileWriting(opened.Flags, kind) != opened.Flags && st.st_uid != ::geteuid() &&
        !MayChangeAnyFlags()) {
        opened.Result = Refused(TCompressRefusal::crNotPermitted, EPERM);
        return opened;
    }
    // The whole map, read once: a shared extent refuses the file, and where the data lies now
    // is what the rewrite's requests are compared with.
    TExtentMap map(opened.Fd.Get());
    TMappedExtent e;
    while (map.Next(e)) {
        if ((e.Flags & FIEMAP_EXTENT_SHARED) != 0 && (e.Flags & FIEMAP_EXTENT_UNWRITTEN) == 0) {
            opened.Result = Refused(TCompressRefusal::crShared);
            return opened;
        }
        if ((e.Flags & kNotPlaced) == 0) {
            opened.Extents.push_back(ToPieceExtent(e));
        }
    }
    if (map.Failed()) {
        opened.Result = FromErrno(errno);
    }
    return opened;
}

bool SetFlags(int fd, int flags) {
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

// Waits for a piece to be written, so that a full volume or a quota is told here: the
// requests answer before writeback.
TCompressResult WaitWritten(int fd, std::uint64_t start, std::uint64_t length) {
    if (::sync_file_range(fd, static_cast<off_t>(start), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
        return FromErrno(errno);
    }
    return {};
}

// The written data extents that overlap [start, start + length). With `settled`, the file
// system first finishes writing the file, so the map shows where its data now lies (btrfs
// waits for the file's ordered writes there).
bool MapPiece(int fd, std::uint64_t start, std::uint64_t length, std::vector<PieceExtent>& out,
              bool settled = false) {
    out.clear();
    TExtentMap map(fd, start, start + length, settled);
    TMappedExtent e;
    while (map.Next(e)) {
        if ((e.Flags & kNotPlaced) == 0) {
            out.push_back(ToPieceExtent(e));
        }
    }
    return !map.Failed();
}

// The plain extents of `after` that still lie inside a plain extent of `before`: the
// request passed over them. Data btrfs declined to compress went elsewhere, so it is not
// asked for again.
std::vector<PieceExtent> PassedOver(const std::vector<PieceExtent>& before,
                                    const std::vector<PieceExtent>& after) {
    std::vector<PieceExtent> left;
    for (const PieceExtent& a : after) {
        if (a.Encoded) {
            continue;
        }
        // The extent of before at a's place in the file (before is in file order).
        const auto next =
            std::upper_bound(before.begin(), before.end(), a.Logical,
                             [](std::uint64_t at, const PieceExtent& b) { return at < b.Logical; });
        if (next == before.begin()) {
            continue;
        }
        const PieceExtent& b = *std::prev(next);
        if (!b.Encoded && a.Physical >= b.Physical &&
            a.Physical + a.Length <= b.Physical + b.Length) {
            left.push_back(a);
        }
    }
    return left;
}

// One compressing request over a range; its writes are started, not waited for.
TCompressResult CompressRange(int fd, std::uint64_t start, std::uint64_t length) {
    btrfs_ioctl_defrag_range_args args{};
    args.start = start;
    args.len = length;
    // Writeback starts inside the request, while it still forces the compression it asks
    // for (else the flag's heuristic decides later, with the mount's algorithm).
    args.flags = BTRFS_DEFRAG_RANGE_START_IO | BTRFS_DEFRAG_RANGE_COMPRESS;
    args.compress_type = kBtrfsCompressZstd;
    if (::ioctl(fd, BTRFS_IOC_DEFRAG_RANGE, &args) != 0) {
        return FromErrno(errno);
    }
    return {};
}

// How much of [start, start + length) the extents `left` cover.
std::uint64_t BytesWithin(const std::vector<PieceExtent>& left, std::uint64_t start,
                          std::uint64_t length) {
    std::uint64_t bytes = 0;
    for (const PieceExtent& e : left) {
        const std::uint64_t from = std::max(e.Logical, start);
        const std::uint64_t to = std::min(e.Logical + e.Length, start + length);
        bytes += from < to ? to - from : 0;
    }
    return bytes;
}

// One piece asked for compressed.
struct PieceRequest {
    std::uint64_t Start = 0;
    std::uint64_t Length = 0;
};

// Waits for a piece asked for and makes sure it was rewritten. The request answers success
// when it passed over part of the range: on a loaded machine it often rewrites one 256 KiB
// cluster and then skips to the end of the old extent. So what still lies where it lay is
// asked for again for as long as each round gains ground; rounds that gain nothing end it
// after a few, asking cluster by cluster. `before` is the file's map from before its first
// request: what a request passed over still lies inside one of its plain extents.
TCompressResult SettlePiece(int fd, const PieceRequest& piece,
                            const std::vector<PieceExtent>& before) {
    constexpr int kStalls = 8;
    constexpr std::uint64_t kCluster = 256 * 1024;
    const std::uint64_t start = piece.Start;
    const std::uint64_t length = piece.Length;
    TCompressResult result = WaitWritten(fd, start, length);
    std::vector<PieceExtent> after;
    std::uint64_t leftBytes = length + 1;
    for (int stalls = 0; result.Ok() && !before.empty() && stalls < kStalls;) {
        if (!MapPiece(fd, start, length, after, true)) {
            break;
        }
        std::vector<PieceExtent> left = PassedOver(before, after);
        if (!left.empty()) {
            // A kernel whose settled map does not wait for ordered writes still shows the old
            // place of data it has written; a data sync waits for them (with a log commit).
            if (::fdatasync(fd) != 0) {
                result = FromErrno(errno);
                break;
            }
            if (!MapPiece(fd, start, length, after)) {
                break;
            }
            left = PassedOver(before, after);
        }
        const std::uint64_t bytes = BytesWithin(left, start, length);
        if (bytes == 0) {
            break;
        }
        stalls = bytes < leftBytes ? 0 : stalls + 1;
        leftBytes = bytes;
        for (const PieceExtent& e : left) {
            const std::uint64_t from = std::max(e.Logical, start);
            const std::uint64_t to = std::min(e.Logical + e.Length, start + length);
            const std::uint64_t step = stalls == 0 ? to - from : kCluster;
            for (std::uint64_t at = from; at < to && result.Ok(); at += step) {
                const std::uint64_t part = std::min(step, to - at);
                result = CompressRange(fd, at, part);
                if (result.Ok()) {
                    result = WaitWritten(fd, at, part);
                }
            }
        }
    }
    return result;
}

// Whether this process still holds the write lease on `fd`: no other program has opened
// the file since (an open waits until the lease is given back).
bool LeaseHeld(int fd) {
    return ::fcntl(fd, F_GETLEASE) == F_WRLCK;
}

// One piece written back as it is read, while the lease keeps every other program out:
// the defragment request leaves compressed extents alone (they are at their largest), so
// the data goes through the page cache again and, with "never compress" set, to disk as
// it is.
TCompressResult DecompressPiece(int fd, std::uint64_t start, std::uint64_t length,
                                std::string& buffer) {
    buffer.resize(length);
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd, buffer.data() + done, length - done, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 ? TCompressResult{TCompressRefusal::crReplaced, 0} : FromErrno(errno);
        }
        done += static_cast<std::uint64_t>(got);
    }
    if (!LeaseHeld(fd)) {
        return Refused(TCompressRefusal::crInUse);
    }
    for (done = 0; done < length;) {
        const ssize_t put =
            ::pwrite(fd, buffer.data() + done, length - done, static_cast<off_t>(start + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return FromErrno(errno);
        }
        done += static_cast<std::uint64_t>(put);
    }
    return WaitWritten(fd, start, length);
}

// The write lease for a decompressing rewrite: refused while any other program has the
// file open for writing. No signal tells of a break; the rewrite asks between pieces.
TCompressResult TakeLease(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        return errno == EAGAIN || errno == EBUSY ? Refused(TCompressRefusal::crInUse, errno)
                                                 : FromErrno(errno);
    }
    // Taking the lease made this process the owner of its notices; no owner, no signal.
    ::fcntl(fd, F_SETOWN, 0);
    return {};
}

// The inode flags a rewrite found, those it writes with, and what it leaves behind.
struct RewriteFlags {
    int Found = 0;
    int Writing = 0;
    TRewriteKind Kind = TRewriteKind::rkCompress;

    // Puts the flags the rewrite's end calls for and passes `result` on.
    TCompressResult End(int fd, TCompressResult result) const {
        if (result.Ok() || result.Refusal == TCompressRefusal::crCancelled) {
            // A stopped rewrite keeps the mark: what it rewrote is held compressed.
            const int after = FlagsAfter(Found, Kind);
            if (after != Writing) {
                SetFlags(fd, after);
            }
        } else if (Writing != Found) {
            // Leave the file as it was found rather than half marked.
            SetFlags(fd, Found);
        }
        return result;
    }
};

// A compressing rewrite whose last piece is asked for and not yet waited for.
class CompressTail final : public IRewriteTail {
public:
    CompressTail(TUniqueFd fd, const RewriteFlags& marks, std::vector<PieceExtent> before,
                 PieceRequest last)
        : fd_(std::move(fd)), marks_(marks), before_(std::move(before)), last_(last) {}

    TCompressResult Finish() override {
        return marks_.End(fd_.Get(), SettlePiece(fd_.Get(), last_, before_));
    }

private:
    TUniqueFd fd_;
    RewriteFlags marks_;
    std::vector<PieceExtent> before_;
    PieceRequest last_;
};

} // namespace

std::string PlatformRefusalText(const TCompressResult& result) {
    switch (result.Refusal) {
    case TCompressRefusal::crShared:
        return "It shares its data with a snapshot or a copy; compressing it would take more "
               "space.";
    case TCompressRefusal::crNotBtrfs:
        return "The file system does not compress files (only btrfs does).";
    case TCompressRefusal::crReadOnlyVolume:
        return "It lies on a read-only volume or snapshot.";
    case TCompressRefusal::crEncrypted:
        return "It is encrypted.";
    default:
        return {};
    }
}

TCompressResult CheckCompressible(const std::string& path, const TFileId* expected,
                                  TRewriteKind kind, TFileStamp& stamp) {
    return OpenChecked(path, expected, kind, stamp).Result;
}

TCompressResult RewriteFile(const std::string& path, const TFileId* expected, TRewriteKind kind,
                            const TRewriteGate& gate, std::unique_ptr<IRewriteTail>* tail) {
    if (tail != nullptr) {
        tail->reset();
    }
    TFileStamp stamp;
    Opened opened = OpenChecked(path, expected, kind, stamp);
    if (!opened.Result.Ok()) {
        return opened.Result;
    }
    RewriteFlags marks{opened.Flags, FlagsWhileWriting(opened.Flags, kind), kind};
    const int fd = opened.Fd.Get();
    if (marks.Writing != marks.Found && !SetFlags(fd, marks.Writing)) {
        return FromErrno(errno);
    }
    TCompressResult result;
    if (kind == TRewriteKind::rkDecompress) {
        // Its times now, to be put back after the rewrite.
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            result = FromErrno(errno);
        }
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        if (result.Ok()) {
            result = TakeLease(fd);
        }
        std::string buffer;
        for (std::uint64_t start = 0; result.Ok() && start < size; start += kPiece) {
            const std::uint64_t length = std::min(kPiece, size - start);
            result = gate ? gate(length) : TCompressResult{};
            if (result.Ok()) {
                result = DecompressPiece(fd, start, length, buffer);
            }
        }
        // The data is the same; its times are put back as they were found.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(fd, times);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return marks.End(fd, result);
    }
    // The data it held when it was checked; what a writer adds meanwhile is written by it.
    const std::uint64_t size = stamp.Size;
    // Each piece is asked for before the one before it is waited for, so the file system
    // compresses the next while it writes the last.
    std::optional<PieceRequest> pending;
    std::uint64_t piece = kPiece;
    for (std::uint64_t start = 0; result.Ok() && start < size; start += piece) {
        if (start > 0) {
            piece = std::min(piece * 2, kLargestPiece);
        }
        std::uint64_t length = std::min(piece, size - start);
        result = gate ? gate(length) : TCompressResult{};
        if (result.Refusal == TCompressRefusal::crNoRoom && length > kPiece) {
            // Larger pieces are for speed; where the room is short the least one may still go.
            piece = kPiece;
            length = std::min(piece, size - start);
            result = gate(length);
        }
        if (!result.Ok()) {
            break;
        }
        const PieceRequest next{start, length};
        const TCompressResult asked = CompressRange(fd, start, length);
        if (pending) {
            result = SettlePiece(fd, *pending, opened.Extents);
        }
        pending.reset();
        if (result.Ok()) {
            result = asked;
        }
        if (asked.Ok()) {
            pending = next;
        }
    }
    if (pending && result.Ok() && tail != nullptr) {
        *tail = std::make_unique<CompressTail>(std::move(opened.Fd), marks,
                                               std::move(opened.Extents), *pending);
        return result;
    }
    if (pending) {
        // A write that failed says more than the stop or refusal that came after it.
        if (const TCompressResult settled = SettlePiece(fd, *pending, opened.Extents);
            !settled.Ok()) {
            result = settled;
        }
    }
    return marks.End(fd, result);
}

bool ReadHeldData(const std::string& path, const TFileId& expected, THeldData& held,
                  TFileStamp& stamp) {
    std::string name;
    const TUniqueFd folder = OpenParent(path, name);
    const TUniqueFd at =
        folder ? TUniqueFd(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
               : TUniqueFd();
    struct stat st {};
    if (!at || ::fstat(at.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        TFileId{st.st_dev, st.st_ino} != expected) {
        return false;
    }
    const TUniqueFd file = Reopen(folder.Get(), name, at.Get(), st, O_RDONLY);
    TExtentState state;
    if (!file || !ReadExtentState(file.Get(), state, TExtentRead::erWhole) ||
        ::fstat(file.Get(), &st) != 0) {
        return false;
    }
    held = THeldData{state.DataBytes, state.EncodedBytes};
    stamp = StampOf(st);
    return true;
}

bool SyncFileSystem(const std::string& folder) {
    const TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::syncfs(fd.Get()) == 0;
}

bool ReadFreeBytes(const std::string& path, std::uint64_t& bytes) {
    struct statvfs vfs {};
    if (path.size() < PATH_MAX) {
        if (::statvfs(path.c_str(), &vfs) != 0) {
            return false;
        }
    } else if (const TUniqueFd at = OpenLongPath(path, O_PATH);
               !at || ::fstatvfs(at.Get(), &vfs) != 0) {
        return false;
    }
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

bool ReadVolumeSpace(const std::string& path, TVolumeSpace& space) {
    const TUniqueFd at = OpenLongPath(path, O_PATH);
    struct statx stx {};
    if (!at || ::statx(at.Get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0 ||
        (stx.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    struct statvfs vfs {};
    if (::fstatvfs(at.Get(), &vfs) != 0) {
        return false;
    }
    space.MountId = stx.stx_mnt_id;
    space.FreeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    space.SizeBytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // Up the path while the mount stays the same: the last folder is the mount point.
    std::string folder = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    struct stat st {};
    if (::fstat(at.Get(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        folder = folder.substr(0, folder.rfind('/'));
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    space.MountPoint.clear();
    if (folder.empty() || folder[0] != '/') {
        return true;
    }
    for (;;) {
        const std::size_t slash = folder.rfind('/');
        const std::string up = slash == 0 ? std::string("/") : folder.substr(0, slash);
        struct statx upper {};
        if (folder == "/" ||
            ::statx(AT_FDCWD, up.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &upper) != 0 ||
            upper.stx_mnt_id != space.MountId) {
            break;
        }
        folder = up;
    }
    space.MountPoint = folder;
    return true;
}

} // namespace os
