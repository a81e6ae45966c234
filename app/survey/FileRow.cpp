/*
 * Makes a row's texts afresh from its compact values at each request.
 */
#include "app/survey/FileRow.h"

QString TFileRow::LastAccessed(const vcl::TFormatSettings& fs) const {
    return vcl::DateToStr(lastAccessDay_, fs);
}

QString TFileRow::Size(const vcl::TFormatSettings& fs) const {
    // A long double holds every 64-bit byte count exactly.
    return vcl::FormatFloat(QStringLiteral("#,#"), static_cast<long double>(size_), fs);
}

QString TFileRow::Compressed() const {
    return compressed_ ? QStringLiteral("Compressed") : QString();
}

// The folder already ends with "/", so no separator is added, and the bytes are copied
// unconverted, even those that are not UTF-8.
std::string TFileRow::FullPath() const {
    std::string path;
    path.reserve(path_->size() + nameLength_);
    path.append(*path_).append(name_, nameLength_);
    return path;
}
