// The hint panel's texts: counts in the locale's groups, a folder or a file name fitted
// to the room left, and what a pass did.
#include "app/StatusLine.h"

#include "app/survey/CompressionPass.h"
#include "platform/vcl/Announcement.h"
#include "tests/support/ScopedOverride.h"

#include <QFont>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(StatusLineTest, CountsAreGroupedAsTheLocaleGroups) {
    // A default-constructed QLocale is a copy of the current default. The default is shared by the
    // whole process, so it is put back at the end for the tests that follow.
    const QLocale before;
    struct Case {
        QLocale locale;
        std::uint64_t n;
        const char* text;
    };
    for (const Case& c : {Case{QLocale(QLocale::English), 89026, "89,026"},
                          Case{QLocale(QLocale::German), 89026, "89.026"},
                          Case{QLocale(QLocale::English), 1234567, "1,234,567"},
                          Case{QLocale(QLocale::English), 999, "999"}}) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CountText(c.n), QString::fromLatin1(c.text));
    }
    QLocale::setDefault(before);
}

TEST(StatusLineTest, AFolderKeepsItsEndAndAFileNameItsEnds) {
    const QFontMetrics metrics{QFont()};
    const QString lead = QStringLiteral("Searching: 1 examined, 0 listed: ");
    const QString folder = QStringLiteral("/home/someone/Pictures/holidays/2019/");
    // The room is measured from the font in use and not given as a fixed number, so the test holds
    // for whatever font is installed. Two pixels are added as slack.
    const int room = metrics.horizontalAdvance(lead + QStringLiteral("…/2019/")) + 2;
    const QString fitted = FitText(lead, folder, TTailKind::Folder, metrics, room);
    EXPECT_TRUE(fitted.startsWith(lead));
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("2019/"))) << fitted.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(fitted), room);
    // With room enough it is whole.
    EXPECT_EQ(FitText(lead, folder, TTailKind::Folder, metrics, 10000), lead + folder);

    const QString name = QStringLiteral("a-rather-long-report-name-of-2019.pdf");
    // A file name loses its middle, so both its start and its extension stay readable; a folder
    // loses its front.
    const QString shortName = FitText(QString(), name, TTailKind::FileName, metrics,
                                      metrics.horizontalAdvance(QStringLiteral("a-rath….pdf")));
    EXPECT_TRUE(shortName.startsWith('a') && shortName.endsWith(".pdf")) << shortName.toStdString();
    // No room at all leaves the lead.
    EXPECT_EQ(FitText(lead, folder, TTailKind::Folder, metrics, 5), lead);
}

TEST(StatusLineTest, APassSaysHowItEnded) {
    TCompressionOutcome done;
    done.Report.PlannedFiles = 3;
    done.Report.CompressedFiles = 2;
    done.Report.UnchangedFiles = 1;
    // Copies the counts too, so CompressedFiles is still 2 here, yet the stopped text expected
    // below says 1 of 3.
    TCompressionOutcome stopped = done;
    stopped.Report.Cancelled = true;
    TCompressionOutcome refused;
    refused.Failure = TCompressionFailure{"/x/b", os::TCompressResult{}};
    refused.Report.CompressedFiles = 3;
    // The refusal text counts this number and not the 3 in CompressedFiles; being 1, it also takes
    // the singular "file".
    refused.Report.BeforeFailureFiles = 1;
    const TCompressionOutcome nothing;
    EXPECT_EQ(PassOutcomeText(done, 3, 3, 5), "Compression done: 2 of 3 files compressed.");
    EXPECT_EQ(PassOutcomeText(stopped, 1, 3, 5), "Compression stopped: 1 of 3 files compressed.");
    EXPECT_EQ(PassOutcomeText(refused, 1, 1, 5),
              "Compression stopped at a file it could not compress: 1 file compressed before it.");
    // The last argument separates the two empty passes: with 5 the files are there but need no
    // work, with 0 the list itself is empty.
    EXPECT_EQ(PassOutcomeText(nothing, 0, 0, 5),
              "Nothing to compress: every listed file is compressed already.");
    EXPECT_EQ(PassOutcomeText(nothing, 0, 0, 0), "Nothing to compress: the list is empty.");
}

TEST(StatusLineTest, ProgressIsAnnouncedPolitelyEveryFewSecondsAndTheEndOnce) {
    using namespace std::chrono_literals;
    struct Heard {
        QWidget* source;
        QString text;
        vcl::TPoliteness politeness;
    };
    std::vector<Heard> heard;
    const test::TScopedOverride hook(vcl::AnnounceHook,
                                     [&](QWidget* source, const QString& text, vcl::TPoliteness p) {
                                         heard.push_back({source, text, p});
                                     });
    // The announcer reads this variable as its clock, so the test moves time by hand and twelve
    // seconds pass without waiting.
    TProgressAnnouncer::TClock::time_point now{};
    QWidget bar;
    TProgressAnnouncer announcer(&bar, [&] { return now; });
    // Five times a second, as the busy state's timer runs, for twelve seconds.
    for (int tick = 1; tick <= 60; ++tick) {
        now += 200ms;
        announcer.Progress(QStringLiteral("at %1").arg(tick));
    }
    // Spoken at once, though only two seconds have passed since "at 50". After it the announcer is
    // silent: neither a second end nor late progress is heard.
    announcer.Finished(QStringLiteral("done"));
    announcer.Finished(QStringLiteral("again"));
    announcer.Progress(QStringLiteral("late"));
    std::vector<QString> texts;
    for (const Heard& h : heard) {
        EXPECT_EQ(h.source, &bar);
        EXPECT_EQ(h.politeness, vcl::TPoliteness::Polite);
        texts.push_back(h.text);
    }
    EXPECT_EQ(texts, (std::vector<QString>{"at 25", "at 50", "done"}));
}

} // namespace
