// The scan harness is the headless program: it must load neither Qt Widgets nor X11, so it
// starts where there is no window system at all.
#include "tests/survey/ScanHarness.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

TEST(ScanHarness, LoadsNoWidgetsAndNoX11) {
    REQUIRE_SCAN_HARNESS();
    std::FILE* pipe = ::popen("ldd '" DORMAVIK_SCAN_EXE "'", "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        libraries.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << libraries;
    // Present, so the list is the harness's and not an error text.
    EXPECT_NE(libraries.find("libQt6Core.so"), std::string::npos) << libraries;
    for (const char* forbidden : {"libQt6Widgets", "libQt6Gui", "libX11", "libxcb"}) {
        EXPECT_EQ(libraries.find(forbidden), std::string::npos) << forbidden << "\n" << libraries;
    }
}
