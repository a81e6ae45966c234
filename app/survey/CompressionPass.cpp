#include "app/survey/CompressionPass.h"

QString TCompressionFailure::Text() const {
    return QString::fromUtf8(FullPath) + QLatin1String(kSuffix);
}

bool CompressRows(const TFileList& rows, const TCompressOne& compress,
                  const std::function<void(const TCompressionFailure&)>& onFailure,
                  TSurveyProgress* progress) {
    const int count = rows.RowCount();
    if (progress != nullptr) {
        std::uint64_t total = 0;
        for (int i = 0; i < count; ++i) {
            total += rows.Row(i).Compressed().isEmpty() ? 1 : 0;
        }
        progress->Total.store(total);
    }
    for (int i = 0; i < count; ++i) {
        const TFileRow& row = rows.Row(i);
        // The decision reads the row's text, as the user saw it after the scan.
        if (!row.Compressed().isEmpty()) {
            continue;
        }
        if (progress != nullptr && progress->Cancelled()) {
            return true;
        }
        std::string path = row.FullPath();
        if (progress != nullptr) {
            progress->SetCurrent(path);
        }
        const bool compressed = compress(path);
        if (progress != nullptr) {
            progress->Done.fetch_add(1);
        }
        if (!compressed) {
            if (onFailure) {
                onFailure(TCompressionFailure{std::move(path)});
            }
            return false;
        }
    }
    return true;
}
