#include "app/survey/FileList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kNameBlockSize = 64 * 1024;

} // namespace

TFileList::TFileList(const QLocale& collationLocale, const vcl::TFormatSettings& settings)
    : collator_(collationLocale), settings_(settings) {
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    collator_.setNumericMode(false);
    collator_.setIgnorePunctuation(false);
}

int TFileList::RowCount() const {
    EnsureSorted();
    return static_cast<int>(order_.size());
}

QString TFileList::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const TFileRow& r = Row(row);
    switch (column) {
    case colName:
        return r.Name();
    case colPath:
        return r.Path();
    case colLastAccessed:
        return r.LastAccessed(settings_);
    case colSize:
        return r.Size(settings_);
    case colCompressed:
        return r.Compressed();
    default:
        return {};
    }
}

const TFileRow& TFileList::Row(int index) const {
    EnsureSorted();
    if (index < 0 || static_cast<std::size_t>(index) >= order_.size()) {
        throw std::out_of_range("TFileList::Row");
    }
    return rows_[order_[static_cast<std::size_t>(index)]];
}

void TFileList::Append(const TFileFacts& facts) {
    // A list view counts rows in an int, the order in 32 bits.
    if (rows_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("TFileList: too many rows");
    }
    const std::string& path = StorePath(facts.Path);
    rows_.emplace_back(StoreName(facts.Name), path, facts.LastAccessDay, facts.Size,
                       facts.Compressed);
    Changed();
}

void TFileList::Clear() {
    rows_.clear();
    order_.clear();
    nameBlocks_.clear();
    blockUsed_ = blockSize_ = 0;
    paths_.clear();
    Changed();
}

void TFileList::BeginUpdate() {
    ++updateDepth_;
}

void TFileList::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        NotifyReset();
    }
}

void TFileList::Changed() {
    if (updateDepth_ > 0) {
        changedInUpdate_ = true;
    } else {
        NotifyReset();
    }
}

std::string_view TFileList::StoreName(std::string_view name) {
    if (name.size() > blockSize_ - blockUsed_) {
        blockSize_ = std::max(kNameBlockSize, name.size());
        nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* at = nameBlocks_.back().get() + blockUsed_;
    if (!name.empty()) {
        std::memcpy(at, name.data(), name.size());
    }
    blockUsed_ += name.size();
    return {at, name.size()};
}

const std::string& TFileList::StorePath(std::string_view path) {
    // The walk hands over the files of one folder one after another.
    if (paths_.empty() || paths_.back() != path) {
        paths_.emplace_back(path);
    }
    return paths_.back();
}

void TFileList::EnsureSorted() const {
    const std::size_t sorted = order_.size();
    const std::size_t total = rows_.size();
    if (sorted == total) {
        return;
    }

    // New rows: one collation key each, sorted; a stable sort keeps equal names in the
    // order they came.
    struct TKeyed {
        QCollatorSortKey Key;
        std::uint32_t Index;
    };
    std::vector<TKeyed> fresh;
    fresh.reserve(total - sorted);
    for (std::size_t i = sorted; i < total; ++i) {
        fresh.push_back({collator_.sortKey(rows_[i].Name()), static_cast<std::uint32_t>(i)});
    }
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const TKeyed& a, const TKeyed& b) { return a.Key.compare(b.Key) < 0; });

    if (sorted == 0) {
        order_.reserve(total);
        for (const TKeyed& k : fresh) {
            order_.push_back(k.Index);
        }
        return;
    }

    // Merge into the rows already in order: each new row goes after every older row of
    // an equal name. The older rows have no keys any more, so they are compared directly.
    std::vector<std::uint32_t> merged;
    merged.reserve(total);
    auto from = order_.cbegin();
    for (const TKeyed& k : fresh) {
        const QString name = rows_[k.Index].Name();
        const auto to = std::upper_bound(from, order_.cend(), name,
                                         [this](const QString& n, std::uint32_t old) {
                                             return collator_.compare(n, rows_[old].Name()) < 0;
                                         });
        merged.insert(merged.end(), from, to);
        merged.push_back(k.Index);
        from = to;
    }
    merged.insert(merged.end(), from, order_.cend());
    order_ = std::move(merged);
}
