/*
 * Checks how memory figures are drawn from text in the format of /proc/meminfo: kB counts become
 * 64-bit byte counts, and the load is the used share in percent. Most cases pass made-up text
 * straight to ParseMemInfo. The last goes through GlobalMemoryStatus, first on the running system
 * and then on a file given by path.
 */
#include "platform/os/MemoryStatus.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// MemFree, Buffers and Cached are fixed and unrelated to the arguments, so a result that used them
// despite MemAvailable would show.
std::string MemInfo(const std::string& total, const std::string& available) {
    return "MemTotal:       " + total +
           " kB\nMemFree:          123456 kB\nMemAvailable:   " + available +
           " kB\nBuffers:           2048 kB\nCached:          999999 kB\n";
}

TEST(MemoryStatus, TotalIsSixtyFourBitBytes) {
    // 24 GiB, far past what 32 bits hold.
    const auto s = os::ParseMemInfo(MemInfo("25165824", "12582912"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->TotalPhys, 25769803776ull);
    EXPECT_EQ(s->AvailPhys, 12884901888ull);
    EXPECT_EQ(s->MemoryLoad, 50u);
    // A terabyte machine.
    const auto big = os::ParseMemInfo(MemInfo("1073741824", "0"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->TotalPhys, 1099511627776ull);
    EXPECT_EQ(big->MemoryLoad, 100u);
}

TEST(MemoryStatus, LoadIsRoundedToTheNearestPercent) {
    struct Case {
        const char* total;
        const char* available;
        unsigned load;
    };
    // For 375 available, 625 of 1000 are used: 62.5 percent, expected as 63. With 996 it is 0.4,
    // so 0.
    const Case cases[] = {
        {"1000", "1000", 0}, {"1000", "0", 100},  {"1000", "995", 1}, // 0.5 rounds up
        {"1000", "996", 0},  {"1000", "375", 63}, {"1000", "630", 37},
        {"3", "1", 67},      {"1000", "5000", 0}, // more available than total counts as all
    };
    for (const Case& c : cases) {
        const auto s = os::ParseMemInfo(MemInfo(c.total, c.available));
        ASSERT_TRUE(s) << c.total;
        EXPECT_EQ(s->MemoryLoad, c.load) << c.total << " " << c.available;
    }
}

TEST(MemoryStatus, OldKernelsWithoutMemAvailable) {
    const auto s = os::ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\n"
                                    "Cached: 100 kB\nSwapCached: 999 kB\n");
    ASSERT_TRUE(s);
    // The estimate is 100 free + 50 buffers + 100 cached. SwapCached must not be taken for Cached.
    EXPECT_EQ(s->AvailPhys, 250u * 1024);
    EXPECT_EQ(s->MemoryLoad, 75u);
}

TEST(MemoryStatus, UnusableTextGivesNothing) {
    // The last value is 2^54 kB: times 1024 it is 2^64, which would wrap to zero. The one before
    // does not fit 64 bits even as written.
    for (const char* text :
         {"", "MemFree: 100 kB\n", "MemTotal: 0 kB\n", "MemTotal: lots kB\n", "MemTotal: -5 kB\n",
          "MemTotal: 99999999999999999999 kB\n", "MemTotal: 18014398509481984 kB\n"}) {
        EXPECT_FALSE(os::ParseMemInfo(text)) << text;
    }
}

TEST(MemoryStatus, ReadsTheKernelsFigures) {
    const auto s = os::GlobalMemoryStatus();
    ASSERT_TRUE(s);
    EXPECT_GT(s->TotalPhys, 0u);
    EXPECT_EQ(s->TotalPhys % 1024, 0u);
    EXPECT_LE(s->AvailPhys, s->TotalPhys);
    EXPECT_LE(s->MemoryLoad, 100u);

    test::TTempTree tree;
    tree.File("meminfo", MemInfo("2048", "512"));
    const auto file = os::GlobalMemoryStatus(tree.Path("meminfo"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->TotalPhys, 2048u * 1024);
    // 1536 of 2048 kB are used, hence 75.
    EXPECT_EQ(file->MemoryLoad, 75u);
    EXPECT_FALSE(os::GlobalMemoryStatus(tree.Path("missing")));
}

} // namespace
