// dormavik-scan, run as the benchmark runs it: its output format, the compression pass and
// its exit status.
#include "app/core/TextRules.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tests/survey/ScanHarness.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct ScanRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Standard error goes to a file outside the scanned tree.
ScanRun RunScan(const std::string& arguments) {
    static const test::TTempTree errors;
    const std::string errFile = errors.Path("stderr");
    const std::string command = "LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 '" DORMAVIK_SCAN_EXE "' " +
                                arguments + " 2>'" + errFile + "'";
    ScanRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.Out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::FILE* err = std::fopen(errFile.c_str(), "rb")) {
        while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) {
            run.Err.append(buffer, n);
        }
        std::fclose(err);
    }
    return run;
}

std::string DateText(long long year, int month, int day) {
    // The harness runs in en_US.UTF-8 and takes the C library's formats of it.
    test::TScopedEnv env;
    env.Set("LC_ALL", "en_US.UTF-8");
    vcl::TFormatSettings us = vcl::TFormatSettings::FromEnvironment();
    ForceNumericShortDate(us);
    return vcl::DateToStr(vcl::DayNumberFromCivil(year, month, day), us).toStdString();
}

TEST(ScanHarness, PrintsTheListInOrderWithEscapes) {
    REQUIRE_SCAN_HARNESS();
    test::TTempTree tree;
    tree.File("b\tc", "1234567");
    tree.File("sub/a\\b\nc");
    tree.File("sub/Z-\xff");
    tree.File("recent");
    tree.SparseFile("sub/big", 1234567);
    for (const char* f : {"b\tc", "sub/a\\b\nc", "sub/Z-\xff", "sub/big"}) {
        tree.SetAccessTime(f, test::UtcSeconds(2020, 2, 29, 12));
    }
    const ScanRun run = RunScan("'" + tree.Root() + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string date = DateText(2020, 2, 29);
    const std::string root = tree.Root() + "/";
    EXPECT_EQ(run.Out, "a\\\\b\\nc\t" + root + "sub/\t" + date + "\t\t\n" + "b\\tc\t" + root +
                           "\t" + date + "\t7\t\n" + "big\t" + root + "sub/\t" + date +
                           "\t1,234,567\t\n" + "Z-\xff\t" + root + "sub/\t" + date + "\t\t\n");
    // The walk alone: the same files counted, no list.
    const ScanRun walk = RunScan("--walk-only --threads 1 '" + tree.Root() + "'");
    EXPECT_EQ(walk.Status, 0) << walk.Err;
    EXPECT_EQ(walk.Out, tree.Root() + ": 4 files, 1.2 MB; 0 compressed, 0 bytes\n" +
                            "total: 4 files, 1.2 MB; 0 compressed, 0 bytes\n");
    EXPECT_EQ(RunScan("--walk-only --compress '" + tree.Root() + "'").Status, 2);
}

TEST(ScanHarness, DayTextAndCompressionFailure) {
    REQUIRE_SCAN_HARNESS();
    const std::string volume = test::Ext4Dir();
    if (volume.empty()) {
        GTEST_SKIP() << "no ext4 test volume (DORMAVIK_EXT4_DIR unset)";
    }
    test::TTempTree tree(volume);
    tree.File("only", "x");
    // Ten days old: listed with a day count of 2; "1,5" is no number of days here.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    tree.SetAccessTime("only", now - 10 * 86400);
    const std::string root = "'" + tree.Root() + "'";
    EXPECT_NE(RunScan("--days 2 " + root).Out, "");
    const ScanRun loose = RunScan("--days 1,5 " + root);
    EXPECT_EQ(loose.Status, 2);
    EXPECT_EQ(loose.Out, "");

    const ScanRun pass = RunScan("--days 0 --compress " + root);
    EXPECT_EQ(pass.Status, 1);
    // The warning and its reason on standard error; the report of what was done on standard
    // output.
    EXPECT_EQ(pass.Err, tree.Path("only") +
                            " Could Not Be Compressed.\nThe file system does not compress files "
                            "(only btrfs does).\n");
    EXPECT_EQ(pass.Out, "Compressed 0 files (0 bytes).\n");
}

TEST(ScanHarness, RefusesWhatItDoesNotKnow) {
    REQUIRE_SCAN_HARNESS();
    for (const std::string arguments : {"", "--days", "--frobnicate /", "--threads 0 /"}) {
        EXPECT_EQ(RunScan(arguments).Status, 2) << arguments;
    }
    // It is the command line: several folders are allowed, and one that cannot be read
    // stops it before any work.
    EXPECT_EQ(RunScan("/nonexistent-a /nonexistent-b").Status, 3);
}

} // namespace
