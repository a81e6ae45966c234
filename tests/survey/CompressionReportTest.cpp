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
}

// What the warning and the report say of the rows around a failure, of a partly compressed
// pass, of the rows left alone and of a dry run: counts only of what was done.
TEST(CompressionReport, WhatWasDoneAndLeftAlone) {
    TCompressionReport failed;
    failed.CompressedFiles = 3;
    failed.BeforeFailureFiles = 1;
    failed.BeforeFailureBytes = 999;
    EXPECT_EQ(failed.BeforeRefusalText(kUsSettings),
              "1 file was compressed before it (999 bytes).");
    failed.AfterFailureFiles = 2;
    failed.AfterFailureBytes = 2'000'000;
    EXPECT_EQ(failed.BeforeRefusalText(kUsSettings),
              "1 file was compressed before it (999 bytes). 2 files after it were already being "
              "rewritten and compressed too (2.0 MB).");
    failed.Kind = os::TRewriteKind::rkDecompress;
    failed.BeforeFailureFiles = 0;
    failed.AfterFailureFiles = 0;
    EXPECT_EQ(failed.BeforeRefusalText(kUsSettings), "No file was decompressed before it.");

    TCompressionReport partly;
    partly.CompressedFiles = 2;
    partly.CompressedBytes = 1'300'000'000;
    partly.DataBytes = 1'300'000'000;
    partly.HeldBytes = 1'200'000'000;
    partly.DeclinedFiles = 1;
    partly.DeclinedBytes = 20'000'000;
    partly.LinksLeftAlone = 1;
    EXPECT_EQ(partly.Text(kUsSettings),
              "Compressed 2 files (1.3 GB, 1.2 GB of it held compressed). 1 file was left alone: "
              "btrfs declined to compress the data before and it has not changed (20.0 MB). 1 "
              "link to a file was left alone (links are not followed).");

    TCompressionReport dry;
    dry.DryRun = true;
    dry.PlannedFiles = 3;
    dry.PlannedBytes = 3000;
    dry.RefusedFiles = 2;
    dry.LinksLeftAlone = 2;
    EXPECT_EQ(dry.Text(kUsSettings), "3 files (3.0 KB) would be compressed. 2 files would be "
                                     "refused. 2 links to files were left alone (links are not "
                                     "followed).");
}

} // namespace
