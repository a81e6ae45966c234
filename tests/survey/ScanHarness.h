// Where the scan harness (dormavik-scan, a benchmark program) was built, for the tests that
// run it; empty in a build without the benchmarks, where those tests skip, saying why.
#pragma once

#include <gtest/gtest.h>
#include <string_view>

#ifndef DORMAVIK_SCAN_EXE
#error "tests/CMakeLists.txt defines DORMAVIK_SCAN_EXE for test_survey"
#endif

#define REQUIRE_SCAN_HARNESS()                                                                     \
    if (std::string_view(DORMAVIK_SCAN_EXE).empty()) {                                             \
        GTEST_SKIP()                                                                               \
            << "no dormavik-scan: built without the benchmarks (DORMAVIK_BENCHMARKS=OFF)";         \
    }
