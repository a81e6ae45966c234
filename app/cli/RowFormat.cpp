/*
 * Writes a file list as aligned text, tab-separated rows, JSON lines or NUL-ended paths. Text is
 * made on the calling thread, since column widths depend on the whole list. The other forms go
 * through WriteOnPool, which builds blocks of rows in parallel and writes them in list order; each
 * block has its own cache of repeated texts, so threads share no mutable state through it. Names
 * that are not UTF-8 stay exact in JSON by switching to a base64 key.
 */
#include "app/cli/RowFormat.h"

#include "app/cli/TerminalText.h"
#include "app/survey/CompressionReport.h"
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

// The view does not own the bytes. A temporary passed here lives only until the end of the calling
// expression.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// One row of the tsv form; a day's date text is made once per block.
void AppendTsvRow(std::string& text, const TFileRow& row,
                  std::unordered_map<vcl::TDayNumber, QByteArray>& dates) {
    AppendEscaped(text, row.NameBytes());
    text += '\t';
    AppendEscaped(text, row.PathBytes());
    text += '\t';
    // Keyed by day number, so rows accessed on the same day share one formatted and encoded date
    // within a block.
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
// `append(text, row, dates)` appends one row's text.
// `Cache` is what a block keeps from row to row (texts of dates or folders).
template <typename Cache, typename Append>
void WriteOnPool(const TFileList& list, TBufferedOutput& out, TWorkPool& pool,
                 const Append& append) {
    // Sorted already (TFileList::Sort), so the pool's threads only read the rows.
    const std::size_t rows = static_cast<std::size_t>(list.RowCount());
    constexpr std::size_t kBlock = 4096;
    // Rounds up: 5000 rows give (5000 + 4095) / 4096 = 2 blocks, and no rows give none.
    const std::size_t blocks = (rows + kBlock - 1) / kBlock;
    // The wave limits how many finished texts are held at once; four blocks per thread leave work
    // for threads that finish early.
    const std::size_t wave = std::size_t{pool.Threads()} * 4;
    std::vector<std::string> texts(std::min(blocks, wave));
    for (std::size_t first = 0; first < blocks; first += wave) {
        const std::size_t count = std::min(wave, blocks - first);
        // Task k writes only texts[k], so the tasks need no lock. The texts are read right after
        // Run, which therefore must not return before its tasks are done.
        pool.Run(count, [&](std::size_t k) {
            Cache cache;
            std::string& text = texts[k];
            text.clear();
            // The last block may be short: with 5000 rows, block 1 covers rows 4096 to 4999.
            const std::size_t end = std::min(rows, (first + k + 1) * kBlock);
            for (std::size_t i = (first + k) * kBlock; i < end; ++i) {
                append(text, list.Row(static_cast<int>(i)), cache);
            }
        });
        for (std::size_t k = 0; k < count; ++k) {
            out.Raw(texts[k]);
        }
    }
}

// Builds every cell first, measures the columns, then prints. The whole table is held in memory
// for this, unlike the forms written in waves.
void WriteText(const TFileList& list, TBufferedOutput& out) {
    constexpr int kColumns = 5;
    const std::array<QString, kColumns> captions = {
        QStringLiteral("Name"), QStringLiteral("Folder"), QStringLiteral("Last Accessed"),
        QStringLiteral("Size"), QStringLiteral("Compressed")};
    const int rows = list.RowCount();
    std::vector<std::array<QString, kColumns>> cells;
    // One more than the rows, for the captions, which are measured and printed like a row.
    cells.reserve(static_cast<std::size_t>(rows) + 1);
    cells.push_back(captions);
    for (int i = 0; i < rows; ++i) {
        const TFileRow& row = list.Row(i);
        cells.push_back({QString::fromStdString(QuoteForTerminal(row.NameBytes())),
                         QString::fromStdString(QuoteForTerminal(row.PathBytes())),
                         row.LastAccessed(), FormatByteSize(row.SizeInBytes()), row.Compressed()});
    }
    std::array<int, kColumns> widths{};
    for (const auto& line : cells) {
        for (int c = 0; c < kColumns; ++c) {
            // Widths are counted in display columns, not in characters, because the two can
            // differ; the padding below uses the same measure.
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
        // When the last cell is empty, the gap before it would otherwise trail at the end of the
        // line.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        out.Raw(View(text.toLocal8Bit()));
        out.Raw("\n");
    }
}

// What a block of JSON rows keeps from row to row.
struct JsonCache {
    std::unordered_map<vcl::TDayNumber, std::string> Dates;
    // Keyed by the address of the path, not its content, so a lookup hashes no text. The list must
    // stay unchanged while the cache is in use.
    std::unordered_map<const std::string*, std::string> Folders;
};

// Declared ahead because AppendJsonLine calls it before its definition.
void AppendJsonRow(std::string& line, const TFileRow& row, JsonCache& cache);

void AppendBase64(std::string& out, std::string_view bytes) {
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    out += '"';
    out += View(encoded);
    out += '"';
}

// Expects valid UTF-8, which AppendTextOrBytes checks first. Bytes from 0x80 up are copied as they
// are.
void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char ch : utf8) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and pass
        // the test for control characters.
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
}

// JSON strings cannot hold arbitrary bytes, so the key tells the reader which form follows: a name
// of the single byte 0xff becomes "name_base64":"/w==".
void AppendTextOrBytes(std::string& out, const char* key, std::string_view bytes) {
    out += '"';
    out += key;
    if (IsValidUtf8(bytes)) {
        out += "\":";
        AppendJsonString(out, bytes);
    } else {
        out += "_base64\":";
        AppendBase64(out, bytes);
    }
}

} // namespace

// Names are matched exactly, case included. Paths has no name here, so --format cannot select it.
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
    std::size_t at = 0;
    while (at < bytes.size()) {
        // ASCII is stepped over without a call to the decoder. An empty string counts as valid.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(bytes.substr(at), point);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string JsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    AppendJsonString(out, utf8);
    return out;
}

std::string IsoDate(vcl::TDayNumber day) {
    const vcl::TCivilDate date = vcl::CivilFromDayNumber(day);
    char text[48];
    // Years outside four digits get a sign and at least four digits: 12345 gives +12345 and -5
    // gives -0005.
    if (date.Year >= 0 && date.Year <= 9999) {
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", date.Year, date.Month, date.Day);
    } else {
        std::snprintf(text, sizeof text, "%+05lld-%02d-%02d", date.Year, date.Month, date.Day);
    }
    return text;
}

std::string JsonLine(const TFileRow& row) {
    std::string line;
    AppendJsonLine(line, row);
    return line;
}

// Starts with an empty cache on each call, so nothing is reused between rows; WriteRows keeps one
// per block instead.
void AppendJsonLine(std::string& line, const TFileRow& row) {
    JsonCache cache;
    AppendJsonRow(line, row, cache);
}

namespace {

void AppendJsonRow(std::string& line, const TFileRow& row, JsonCache& cache) {
    line += '{';
    AppendTextOrBytes(line, "name", row.NameBytes());
    line += ',';
    // Rows of one folder share its path: its text is made once per block.
    auto folder = cache.Folders.find(&row.PathBytes());
    if (folder == cache.Folders.end()) {
        std::string text;
        // The cached text includes the key, since the path's validity also decides between
        // "folder" and "folder_base64".
        AppendTextOrBytes(text, "folder", row.PathBytes());
        folder = cache.Folders.emplace(&row.PathBytes(), std::move(text)).first;
    }
    line += folder->second;
    line += ",\"last_access\":\"";
    auto date = cache.Dates.find(row.LastAccessDay());
    if (date == cache.Dates.end()) {
        date = cache.Dates.emplace(row.LastAccessDay(), IsoDate(row.LastAccessDay())).first;
    }
    line += date->second;
    line += "\",\"size\":";
    line += std::to_string(row.SizeInBytes());
    line += ",\"compressed\":";
    line += row.IsCompressed() ? "true" : "false";
    line += "}\n";
}

} // namespace

void WriteRows(const TFileList& list, TRowFormat format, TBufferedOutput& out, TWorkPool& pool) {
    switch (format) {
    case TRowFormat::Tsv:
        WriteOnPool<std::unordered_map<vcl::TDayNumber, QByteArray>>(list, out, pool, AppendTsvRow);
        break;
    case TRowFormat::Text:
        WriteText(list, out);
        break;
    case TRowFormat::Json:
        WriteOnPool<JsonCache>(list, out, pool, AppendJsonRow);
        break;
    case TRowFormat::Paths:
        // The cache type is an unused int. Path and name are joined directly, so the path has to
        // bring its own separator. NUL can end a row because file names cannot contain it.
        WriteOnPool<int>(list, out, pool, [](std::string& text, const TFileRow& row, int&) {
            text += row.PathBytes();
            text += row.NameBytes();
            text += '\0';
        });
        break;
    // Nothing is written for this format here.
    case TRowFormat::Count:
        break;
    }
}
