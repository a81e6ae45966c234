#include "app/survey/CompressionPass.h"

QString TCompressionFailure::Text() const {
    return QString::fromUtf8(FullPath) + QLatin1String(kSuffix);
}

bool CompressRows(const TFileList& rows, const TCompressOne& compress,
                  const std::function<void(const TCompressionFailure&)>& onFailure) {
    const int count = rows.RowCount();
    for (int i = 0; i < count; ++i) {
        const TFileRow& row = rows.Row(i);
        // The decision reads the row's text, as the user saw it after the scan.
        if (!row.Compressed().isEmpty()) {
            continue;
        }
        std::string path = row.FullPath();
        if (!compress(path)) {
            if (onFailure) {
                onFailure(TCompressionFailure{std::move(path)});
            }
            return false;
        }
    }
    return true;
}
