/*
 * Converts file names between QString and the bytes the system takes, using QFile's encoding in
 * both directions, embedded nulls kept.
 */
#include "platform/rtl/FileNameText.h"

#include <QFile>

namespace vcl {

std::string FileNameBytes(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FileNameText(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace vcl
