// The progress line's text: what it counts, and that it never wraps the terminal.
#include "app/cli/TerminalProgress.h"

#include "app/cli/TerminalText.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

namespace {

class TerminalProgressLine : public testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    TSurveyProgress progress;
};

TEST_F(TerminalProgressLine, ScanCountsAndTheFolder) {
    progress.Examined = 12345;
    progress.Listed = 67;
    progress.SetCurrent("/home/user/Documents/");
    EXPECT_EQ(TTerminalProgress::ScanLine(progress, 80),
              "Examined 12,345 files, listed 67: /home/user/Documents/");
    // One cell stays free; the folder loses its start, the counts stay.
    const std::string cut = TTerminalProgress::ScanLine(progress, 46);
    EXPECT_EQ(cut, "Examined 12,345 files, listed 67: \xe2\x80\xa6"
                   "Documents/");
    EXPECT_EQ(DisplayWidth(QString::fromStdString(cut)), 45);
}

TEST_F(TerminalProgressLine, PassChecksThenCountsFilesAndBytes) {
    progress.SetCurrent("/v/a");
    EXPECT_EQ(TTerminalProgress::CompressLine(progress, 80), "Checking: /v/a");
    progress.Total = 340;
    progress.Done = 11;
    // The units of the pass's report: 1 MB is 1,000,000 bytes.
    progress.BytesDone = 1540000;
    EXPECT_EQ(TTerminalProgress::CompressLine(progress, 80),
              "Compressing 12 of 340, 1.5 MB done: /v/a");
    // The current file's name quoted as any name on a terminal.
    progress.SetCurrent("/v/\x1b[2Jx\ny");
    EXPECT_EQ(TTerminalProgress::CompressLine(progress, 80),
              "Compressing 12 of 340, 1.5 MB done: /v/\\x1b[2Jx\\ny");
    // The last file is never "341 of 340".
    progress.Done = 340;
    EXPECT_EQ(TTerminalProgress::CompressLine(progress, 80).rfind("Compressing 340 of 340", 0), 0u);
}

} // namespace
