// The report of a pass in the locale's numbers.
#include "app/survey/CompressionReport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using vcl::TFormatSettings;

const TFormatSettings kUsSettings =
    TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));

TEST(CompressionReport, Sentences) {
    const vcl::TFormatSettings de = vcl::TFormatSettings::FromLocale(QLocale("de_DE"));
    TCompressionReport one;
    one.CompressedFiles = 1;
    one.CompressedBytes = 999;
    one.Volumes = {{"/home", 5000, 5000}};
    TCompressionReport many;
    many.CompressedFiles = 20;
    many.CompressedBytes = 80'900'000;
    many.UnchangedFiles = 12;
    many.UnchangedBytes = 3'000'000'000;
    many.AlreadyFiles = 1;
    many.AlreadyBytes = 1'234'567;
    many.Volumes = {{"/home", 1'000'000'000, 1'075'000'000}, {"/data", 9'000, 8'000}};
    const struct {
        const TCompressionReport& Report;
        const vcl::TFormatSettings& Settings;
        const char* Text;
    } cases[] = {
        {one, kUsSettings, "Compressed 1 file (999 bytes). Free space on /home did not grow."},
        {many, kUsSettings,
         "Compressed 20 files (80.9 MB). 12 files did not compress further (3.0 GB). 1 file was "
         "already compressed and left alone (1.2 MB). Free space on /home grew by 75.0 MB. "
         "Free space on /data shrank by 1.0 KB."},
        {many, de,
         "Compressed 20 files (80,9 MB). 12 files did not compress further (3,0 GB). 1 file was "
         "already compressed and left alone (1,2 MB). Free space on /home grew by 75,0 MB. "
         "Free space on /data shrank by 1,0 KB."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Report.Text(c.Settings).toStdString(), c.Text);
    }
    EXPECT_EQ(FormatByteSize(1, kUsSettings), "1 byte");
    EXPECT_EQ(FormatByteSize(999'960, kUsSettings), "1.0 MB");
    EXPECT_EQ(FormatByteSize(1'234'000'000'000, de), "1,2 TB");
    EXPECT_EQ(one.BeforeRefusalText(kUsSettings), "1 file was compressed before it (999 bytes).");
}

} // namespace
