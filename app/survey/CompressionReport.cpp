/*
 * Turns the counts a pass left in its report into the sentences the user reads. Text gathers whole
 * sentences in a list and joins them: a dry run and a real pass each have their own opening, while
 * the files left alone and the volumes are told for both. BeforeRefusalText builds the shorter
 * account that goes with a refusal. Both read the fields without changing them, and choose
 * compress or decompress wording by Kind. Counts and sizes go through the same few helpers, so the
 * separators follow the settings passed in.
 */
#include "app/survey/CompressionReport.h"

namespace {

QString Count(std::uint64_t n, const vcl::TFormatSettings& fs) {
    return vcl::FormatFloat(QStringLiteral("#,##0"), static_cast<long double>(n), fs);
}

// Only exactly 1 takes the singular, so zero reads "0 files".
QString Files(std::uint64_t n, const vcl::TFormatSettings& fs) {
    return Count(n, fs) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

// The counts are unsigned, so each branch subtracts the smaller from the larger and the difference
// cannot wrap. Equal values fall through to "did not grow".
QString SpaceSentence(const TVolumeGain& volume, const vcl::TFormatSettings& fs) {
    const QString where = QStringLiteral("Free space on ") + QString::fromUtf8(volume.MountPoint);
    if (volume.FreeAfter > volume.FreeBefore) {
        return where + QStringLiteral(" grew by ") +
               FormatByteSize(volume.FreeAfter - volume.FreeBefore, fs) + QLatin1Char('.');
    }
    if (volume.FreeAfter < volume.FreeBefore) {
        return where + QStringLiteral(" shrank by ") +
               FormatByteSize(volume.FreeBefore - volume.FreeAfter, fs) + QLatin1Char('.');
    }
    return where + QStringLiteral(" did not grow.");
}

} // namespace

QString FormatByteSize(std::uint64_t bytes, const vcl::TFormatSettings& fs) {
    // Below 1000 the count is shown whole: 999 gives "999 bytes", while 1000 gives "1.0 KB".
    if (bytes < 1000) {
        return Count(bytes, fs) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static constexpr const char* kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB"};
    // The first division already makes kilobytes, so unit 0 is " KB". 80,900,000 bytes start as
    // 80,900, are divided once more to 80.9 and come out as "80.9 MB".
    long double value = static_cast<long double>(bytes) / 1000;
    std::size_t unit = 0;
    // 999.95 would round up to 1,000.0 of a unit that the next one says better.
    while (value >= 999.95L && unit + 1 < std::size(kUnits)) {
        // 999,950 bytes arrive here as 999.95 KB and become 0.99995 MB, shown as "1.0 MB". The
        // largest 64-bit count ends near 18.4 EB, within the table.
        value /= 1000;
        ++unit;
    }
    return vcl::FormatFloat(QStringLiteral("#,##0.0"), value, fs) + QLatin1String(kUnits[unit]);
}

QString TCompressionReport::Text(const vcl::TFormatSettings& fs) const {
    const bool compress = Kind == os::TRewriteKind::rkCompress;
    QStringList sentences;
    if (DryRun) {
        // The plus signs bind tighter than the stream operator, so the whole expression is added
        // as one sentence; the choices by ?: need their parentheses for the same reason.
        sentences << Files(PlannedFiles, fs) + QStringLiteral(" (") +
                         FormatByteSize(PlannedBytes, fs) +
                         (compress ? QStringLiteral(") would be compressed.")
                                   : QStringLiteral(") would be decompressed."));
        if (RefusedFiles > 0) {
            sentences << Files(RefusedFiles, fs) + QStringLiteral(" would be refused.");
        }
    } else {
        // A cancel before the first rewrite has its own sentence, so the user does not read
        // "Stopped after 0 of 20 files."
        const bool stoppedEarly = Cancelled && RewrittenFiles() == 0;
        if (stoppedEarly) {
            sentences << (compress ? QStringLiteral("Stopped before any file was compressed.")
                                   : QStringLiteral("Stopped before any file was decompressed."));
        } else if (Cancelled) {
            sentences << QStringLiteral("Stopped after ") + Count(RewrittenFiles(), fs) +
                             QStringLiteral(" of ") + Files(PlannedFiles, fs) + QLatin1Char('.');
        }
        // Here every file was skipped or the stop came first, and another sentence says so.
        // "Compressed 0 files" would add nothing.
        const bool leftAloneOnly =
            stoppedEarly || (PlannedFiles == 0 && (DeclinedFiles > 0 || LinksLeftAlone > 0));
        // A zero count is still told when no other outcome explains the pass. With nothing planned
        // and only files that were already compressed, the text begins "Compressed 0 files (0
        // bytes)." and the sentence on those files follows.
        if (CompressedFiles > 0 ||
            (UnchangedFiles == 0 && UnverifiedFiles == 0 && !leftAloneOnly)) {
            QString share;
            // The share is told only when part of the data is not held compressed; when all of it
            // is, the total alone says enough.
            if (compress && HeldBytes < DataBytes) {
                share = QStringLiteral(", ") + FormatByteSize(HeldBytes, fs) +
                        QStringLiteral(" of it held compressed");
            }
            sentences << (compress ? QStringLiteral("Compressed ")
                                   : QStringLiteral("Decompressed ")) +
                             Files(CompressedFiles, fs) + QStringLiteral(" (") +
                             FormatByteSize(CompressedBytes, fs) + share + QStringLiteral(").");
        }
        if (UnchangedFiles > 0) {
            sentences << Files(UnchangedFiles, fs) +
                             (compress ? QStringLiteral(" did not compress further (")
                                       : QStringLiteral(" stayed compressed in part (")) +
                             FormatByteSize(UnchangedBytes, fs) + QStringLiteral(").");
        }
        if (UnverifiedFiles > 0) {
            sentences << Files(UnverifiedFiles, fs) +
                             (UnverifiedFiles == 1 ? QStringLiteral(" was")
                                                   : QStringLiteral(" were")) +
                             QStringLiteral(" rewritten but not looked at again (") +
                             FormatByteSize(UnverifiedBytes, fs) + QStringLiteral(").");
        }
    }
    // From here on the sentences serve a dry run and a real pass alike, and a group with a count
    // of zero is left out.
    if (DeclinedFiles > 0) {
        sentences << Files(DeclinedFiles, fs) +
                         (DeclinedFiles == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                         QStringLiteral(" left alone: btrfs declined to compress the data before "
                                        "and it has not changed (") +
                         FormatByteSize(DeclinedBytes, fs) + QStringLiteral(").");
    }
    if (LinksLeftAlone > 0) {
        sentences << Count(LinksLeftAlone, fs) +
                         (LinksLeftAlone == 1 ? QStringLiteral(" link to a file was")
                                              : QStringLiteral(" links to files were")) +
                         QStringLiteral(" left alone (links are not followed).");
    }
    if (AlreadyFiles > 0) {
        sentences << Files(AlreadyFiles, fs) +
                         (AlreadyFiles == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                         (compress ? QStringLiteral(" already compressed and left alone (")
                                   : QStringLiteral(" not compressed and left alone (")) +
                         FormatByteSize(AlreadyBytes, fs) + QStringLiteral(").");
    }
    for (const TVolumeGain& volume : Volumes) {
        sentences << SpaceSentence(volume, fs);
    }
    // Each sentence brings its own full stop, so a single space is all that goes between them.
    return sentences.join(QLatin1Char(' '));
}

// The "it" in these sentences is the refused row, so the text only makes sense beside a message
// that names that row.
QString TCompressionReport::BeforeRefusalText(const vcl::TFormatSettings& fs) const {
    const QString done = Kind == os::TRewriteKind::rkCompress ? QStringLiteral(" compressed")
                                                              : QStringLiteral(" decompressed");
    QString text;
    const std::uint64_t n = BeforeFailureFiles;
    if (n == 0) {
        text = QStringLiteral("No file was") + done + QStringLiteral(" before it.");
    } else {
        text = Files(n, fs) + (n == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) + done +
               QStringLiteral(" before it (") + FormatByteSize(BeforeFailureBytes, fs) +
               QStringLiteral(").");
    }
    // Rewrites can be under way for later rows when an earlier one fails, so these are counted
    // apart. The leading space is right because the text before it is never empty.
    if (AfterFailureFiles > 0) {
        text += QLatin1Char(' ') + Files(AfterFailureFiles, fs) + QStringLiteral(" after it") +
                (AfterFailureFiles == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                QStringLiteral(" already being rewritten and") + done + QStringLiteral(" too (") +
                FormatByteSize(AfterFailureBytes, fs) + QStringLiteral(").");
    }
    return text;
}
