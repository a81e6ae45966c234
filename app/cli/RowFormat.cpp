#include "app/cli/RowFormat.h"

#include "app/cli/TerminalText.h"
#include "app/survey/WorkPool.h"

#include <QByteArray>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// One line per row: the characters that would break it are written as in the tsv form.
QString OneLine(const QString& text) {
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\t')) &&
        !text.contains(QLatin1Char('\\'))) {
        return text;
    }
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

// One row of the tsv form; a day's date text is made once per block.
void AppendTsvRow(std::string& text, const TFileRow& row,
                  std::unordered_map<vcl::TDayNumber, QByteArray>& dates) {
    AppendEscaped(text, row.NameBytes());
    text += '\t';
    AppendEscaped(text, row.PathBytes());
    text += '\t';
    auto date = dates.find(row.LastAccessDay());
    if (date == dates.end()) {
        date = dates.emplace(row.LastAccessDay(), row.LastAccessed().toLocal8Bit()).first;
    }
    AppendEscaped(text, View(date->second));
    text += '\t';
    AppendEscaped(text, View(row.Size().toLocal8Bit()));
    text += '\t';
    AppendEscaped(text, View(row.Compressed().toLocal8Bit()));
    text += '\n';
}

// Making the texts of a million rows takes longer than the walk that found them, so blocks
// of rows are made on the survey's pool, a wave at a time, and written in list order.
void WriteTsv(const TFileList& list, TBufferedOutput& out, TWorkPool& pool) {
    // Sorted here, before the pool's threads read the rows.
    const std::size_t rows = static_cast<std::size_t>(list.RowCount());
    constexpr std::size_t kBlock = 4096;
    const std::size_t blocks = (rows + kBlock - 1) / kBlock;
    const std::size_t wave = std::size_t{pool.Threads()} * 4;
    std::vector<std::string> texts(std::min(blocks, wave));
    for (std::size_t first = 0; first < blocks; first += wave) {
        const std::size_t count = std::min(wave, blocks - first);
        pool.Run(count, [&](std::size_t k) {
            std::unordered_map<vcl::TDayNumber, QByteArray> dates;
            std::string& text = texts[k];
            text.clear();
            const std::size_t end = std::min(rows, (first + k + 1) * kBlock);
            for (std::size_t i = (first + k) * kBlock; i < end; ++i) {
                AppendTsvRow(text, list.Row(static_cast<int>(i)), dates);
            }
        });
        for (std::size_t k = 0; k < count; ++k) {
            out.Raw(texts[k]);
        }
    }
}

void WriteText(const TFileList& list, TBufferedOutput& out) {
    constexpr int kColumns = 5;
    const std::array<QString, kColumns> captions = {
        QStringLiteral("Name"), QStringLiteral("Folder"), QStringLiteral("Last Accessed"),
        QStringLiteral("Size"), QStringLiteral("Compressed")};
    const QLocale locale;
    const int rows = list.RowCount();
    std::vector<std::array<QString, kColumns>> cells;
    cells.reserve(static_cast<std::size_t>(rows) + 1);
    cells.push_back(captions);
    for (int i = 0; i < rows; ++i) {
        const TFileRow& row = list.Row(i);
        cells.push_back({OneLine(row.Name()), OneLine(row.Path()), row.LastAccessed(),
                         locale.formattedDataSize(static_cast<qint64>(row.SizeInBytes())),
                         row.Compressed()});
    }
    std::array<int, kColumns> widths{};
    for (const auto& line : cells) {
        for (int c = 0; c < kColumns; ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(line[c]));
        }
    }
    for (const auto& line : cells) {
        QString text;
        for (int c = 0; c < kColumns; ++c) {
            const QString& cell = line[c];
            const QString pad(widths[c] - DisplayWidth(cell), QLatin1Char(' '));
            // Sizes line up on the right, every other column on the left.
            if (c == 3) {
                text += pad + cell;
            } else if (c == kColumns - 1) {
                text += cell;
            } else {
                text += cell + pad;
            }
            if (c < kColumns - 1) {
                text += QLatin1String("  ");
            }
        }
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        out.Raw(View(text.toLocal8Bit()));
        out.Raw("\n");
    }
}

void AppendBase64(std::string& out, std::string_view bytes) {
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    out += '"';
    out += View(encoded);
    out += '"';
}

void AppendTextOrBytes(std::string& out, const char* key, std::string_view bytes) {
    out += '"';
    out += key;
    if (IsValidUtf8(bytes)) {
        out += "\":";
        out += JsonString(bytes);
    } else {
        out += "_base64\":";
        AppendBase64(out, bytes);
    }
}

} // namespace

std::optional<TRowFormat> RowFormatFromName(const QString& name) {
    if (name == QLatin1String("text")) {
        return TRowFormat::Text;
    }
    if (name == QLatin1String("tsv")) {
        return TRowFormat::Tsv;
    }
    if (name == QLatin1String("json")) {
        return TRowFormat::Json;
    }
    if (name == QLatin1String("count")) {
        return TRowFormat::Count;
    }
    return std::nullopt;
}

bool IsValidUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text =
        decoder.decode(QByteArrayView(bytes.data(), bytes.size()));
    return !decoder.hasError();
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string IsoDate(vcl::TDayNumber day) {
    const vcl::TCivilDate date = vcl::CivilFromDayNumber(day);
    char text[48];
    if (date.Year >= 0 && date.Year <= 9999) {
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", date.Year, date.Month, date.Day);
    } else {
        std::snprintf(text, sizeof text, "%+05lld-%02d-%02d", date.Year, date.Month, date.Day);
    }
    return text;
}

std::string JsonLine(const TFileRow& row) {
    std::string line = "{";
    AppendTextOrBytes(line, "name", row.NameBytes());
    line += ',';
    AppendTextOrBytes(line, "folder", row.PathBytes());
    line += ",\"last_access\":\"";
    line += IsoDate(row.LastAccessDay());
    line += "\",\"size\":";
    line += std::to_string(row.SizeInBytes());
    line += ",\"compressed\":";
    line += row.IsCompressed() ? "true" : "false";
    line += "}\n";
    return line;
}

void WriteRows(const TFileList& list, TRowFormat format, TBufferedOutput& out, TWorkPool& pool) {
    switch (format) {
    case TRowFormat::Tsv:
        WriteTsv(list, out, pool);
        break;
    case TRowFormat::Text:
        WriteText(list, out);
        break;
    case TRowFormat::Json:
        for (int i = 0, n = list.RowCount(); i < n; ++i) {
            out.Raw(JsonLine(list.Row(i)));
        }
        break;
    case TRowFormat::Count:
        break;
    }
}
