// The real program on the test's X server, with a home of its own and its AT-SPI bridge on,
// and a tree of files with chosen access times for it to search.
#pragma once

#include "tests/support/TempTree.h"

#include <QProcess>
#include <QString>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace test {

class TProgramUnderTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kDay = 86400;

    // Skips without an X server and a D-Bus session; the program is started by the test.
    void SetUp() override;
    void TearDown() override;

    // A file of the tree last read secondsAgo.
    void Aged(const std::string& relative, std::int64_t secondsAgo, std::string_view content);
    // The day secondsAgo as the program's list shows it.
    QString Day(std::int64_t secondsAgo) const;

    TTempTree home_;
    TTempTree tree_;
    QProcess program_;
    std::int64_t now_ = std::time(nullptr);
};

} // namespace test
