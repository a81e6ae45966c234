// dormavik-bare-walk: the least one thread can do for a scan, as a yardstick.
//
//   dormavik-bare-walk [DAYS] FOLDER
//
// getdents64 with a large buffer, one statx per file relative to its open folder, no
// sorting, no texts. Prints how many files were last accessed more than DAYS (default 120)
// whole days ago.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct TWalk {
    long long Cutoff; // seconds: files accessed before this are counted
    unsigned long long Files = 0;
    unsigned long long Old = 0;

    void Folder(int fd) {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer.get(), kBufferSize);
            if (got <= 0) {
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const char* record = buffer.get() + at;
                unsigned short length = 0;
                unsigned char type = 0;
                std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
                std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
                const char* name = record + offsetof(struct dirent64, d_name);
                at += length;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                    continue;
                }
                if (type == DT_DIR) {
                    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (sub >= 0) {
                        Folder(sub);
                        ::close(sub);
                    }
                    continue;
                }
                struct statx stx {};
                if (::statx(fd, name, AT_NO_AUTOMOUNT, STATX_ATIME | STATX_SIZE, &stx) == 0) {
                    ++Files;
                    if (stx.stx_atime.tv_sec < Cutoff) {
                        ++Old;
                    }
                }
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: dormavik-bare-walk [DAYS] FOLDER\n", stderr);
        return 2;
    }
    const long long days = argc == 3 ? std::atoll(argv[1]) : 120;
    const int fd = ::open(argv[argc - 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    TWalk walk{static_cast<long long>(std::time(nullptr)) - days * 86400};
    walk.Folder(fd);
    ::close(fd);
    std::printf("%llu files, %llu not accessed for %lld days\n", walk.Files, walk.Old, days);
    return 0;
}
