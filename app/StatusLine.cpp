/*
 * Words the progress and the result of a search or compression pass, and paces what a screen
 * reader hears. During a run, a lead with the counts is built first and FitText puts a name behind
 * it, shortened to the room left. After the run, an outcome function gives the whole sentence. The
 * announcer keeps its own clock state and end flag, which nothing resets, so each run needs a new
 * one.
 */
#include "app/StatusLine.h"

#include "app/survey/CompressionPass.h"
#include "platform/vcl/Announcement.h"

#include <QLocale>
#include <algorithm>

namespace {

QString Files(std::uint64_t n) {
    return CountText(n) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

} // namespace

QString CountText(std::uint64_t n) {
    return QLocale().toString(static_cast<qulonglong>(n));
}

QString FitText(const QString& lead, const QString& tail, TTailKind kind,
                const QFontMetrics& metrics, int room) {
    // The lead is never shortened: one of 130 pixels in a room of 100 would leave -30, which
    // becomes 0 for the tail.
    const int left = std::max(room - metrics.horizontalAdvance(lead), 0);
    return lead + metrics.elidedText(
                      tail, kind == TTailKind::Folder ? Qt::ElideLeft : Qt::ElideMiddle, left);
}

QString SearchProgressLead(std::uint64_t examined, std::uint64_t listed) {
    return QStringLiteral("Searching: ") + CountText(examined) + QStringLiteral(" examined, ") +
           CountText(listed) + QStringLiteral(" listed: ");
}

QString PassProgressLead(std::uint64_t at, std::uint64_t total) {
    // Every file is checked before the first is rewritten; the count is known only then.
    if (total == 0) {
        return QStringLiteral("Checking: ");
    }
    return QStringLiteral("Compressing ") + CountText(at) + QStringLiteral(" of ") +
           CountText(total) + QStringLiteral(": ");
}

QString SearchOutcomeText(TRunEnd end, std::uint64_t examined, std::uint64_t listed) {
    switch (end) {
    case TRunEnd::Done:
        return QStringLiteral("Search done: ") + Files(listed) + QStringLiteral(" listed of ") +
               CountText(examined) + QStringLiteral(" examined.");
    case TRunEnd::Stopped:
        return QStringLiteral("Search stopped: ") + Files(listed) + QStringLiteral(" kept.");
    case TRunEnd::Failed:
        break;
    }
    return QStringLiteral("Search failed: ") + Files(listed) + QStringLiteral(" kept.");
}

QString PassOutcomeText(const TCompressionOutcome& outcome, std::uint64_t finished,
                        std::uint64_t total, int rows) {
    const TCompressionReport& report = outcome.Report;
    // Tested before the failure, so a pass with both is told as stopped. The plural follows the
    // total: "1 of 1 file", "1 of 20 files".
    if (report.Cancelled) {
        return QStringLiteral("Compression stopped: ") + CountText(finished) +
               QStringLiteral(" of ") + Files(total) + QStringLiteral(" compressed.");
    }
    if (outcome.Failure) {
        return QStringLiteral("Compression stopped at a file it could not compress: ") +
               Files(report.BeforeFailureFiles) + QStringLiteral(" compressed before it.");
    }
    if (!outcome.AskedAnything()) {
        return rows == 0 ? QStringLiteral("Nothing to compress: the list is empty.")
                         : QStringLiteral("Nothing to compress: every listed file is "
                                          "compressed already.");
    }
    return QStringLiteral("Compression done: ") + CountText(report.CompressedFiles) +
           QStringLiteral(" of ") + Files(report.PlannedFiles) + QStringLiteral(" compressed.");
}

// last_ is set by calling now_, so now_ must stay declared before it in the class.
TProgressAnnouncer::TProgressAnnouncer(QWidget* source, std::function<TClock::time_point()> now)
    : source_(source), now_(std::move(now)), last_(now_()) {}

void TProgressAnnouncer::Progress(const QString& text) {
    const TClock::time_point at = now_();
    // With a start at 0 s, a text at 4 s is dropped, not kept for later; one at 7 s is spoken, and
    // the next can follow from 12 s.
    if (finished_ || at - last_ < kEvery) {
        return;
    }
    last_ = at;
    vcl::Announce(source_, text, vcl::TPoliteness::Polite);
}

void TProgressAnnouncer::Finished(const QString& text) {
    if (finished_) {
        return;
    }
    // The interval does not hold back this last text, and Progress is silent from here on.
    finished_ = true;
    vcl::Announce(source_, text, vcl::TPoliteness::Polite);
}
