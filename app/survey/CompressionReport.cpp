#include "app/survey/CompressionReport.h"

namespace {

QString Count(std::uint64_t n, const vcl::TFormatSettings& fs) {
    return vcl::FormatFloat(QStringLiteral("#,##0"), static_cast<long double>(n), fs);
}

QString Files(std::uint64_t n, const vcl::TFormatSettings& fs) {
    return Count(n, fs) + (n == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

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
    if (bytes < 1000) {
        return Count(bytes, fs) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static constexpr const char* kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB"};
    long double value = static_cast<long double>(bytes) / 1000;
    std::size_t unit = 0;
    // 999.95 would round up to 1,000.0 of a unit that the next one says better.
    while (value >= 999.95L && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    return vcl::FormatFloat(QStringLiteral("#,##0.0"), value, fs) + QLatin1String(kUnits[unit]);
}

QString TCompressionReport::Text(const vcl::TFormatSettings& fs) const {
    QStringList sentences;
    if (Cancelled) {
        sentences << QStringLiteral("Stopped after ") + Count(RewrittenFiles(), fs) +
                         QStringLiteral(" of ") + Files(PlannedFiles, fs) + QLatin1Char('.');
    }
    if (CompressedFiles > 0 || UnchangedFiles == 0) {
        sentences << QStringLiteral("Compressed ") + Files(CompressedFiles, fs) +
                         QStringLiteral(" (") + FormatByteSize(CompressedBytes, fs) +
                         QStringLiteral(").");
    }
    if (UnchangedFiles > 0) {
        sentences << Files(UnchangedFiles, fs) + QStringLiteral(" did not compress further (") +
                         FormatByteSize(UnchangedBytes, fs) + QStringLiteral(").");
    }
    if (AlreadyFiles > 0) {
        sentences << Files(AlreadyFiles, fs) +
                         (AlreadyFiles == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                         QStringLiteral(" already compressed and left alone (") +
                         FormatByteSize(AlreadyBytes, fs) + QStringLiteral(").");
    }
    for (const TVolumeGain& volume : Volumes) {
        sentences << SpaceSentence(volume, fs);
    }
    return sentences.join(QLatin1Char(' '));
}

QString TCompressionReport::BeforeRefusalText(const vcl::TFormatSettings& fs) const {
    QString text;
    const std::uint64_t n = RewrittenFiles();
    if (n == 0) {
        text = QStringLiteral("No file was compressed before it.");
    } else {
        text = Files(n, fs) + (n == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
               QStringLiteral(" compressed before it (") +
               FormatByteSize(CompressedBytes + UnchangedBytes, fs) + QStringLiteral(").");
    }
    return text;
}
