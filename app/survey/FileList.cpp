/*
 * Keeps the rows of a scan in the order they arrive and a separate list of indices in name order.
 * Append copies the name and folder into storage that stays put, makes a row pointing at them and
 * hands the name to the sorter. Reading through RowCount, Row or CellText first calls
 * EnsureSorted, which merges what the sorter holds into the order, so even a const read can change
 * the mutable members.
 */
#include "app/survey/FileList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kNameBlockSize = 64 * 1024;

} // namespace

// The collation and the sorter take the same locale, because EnsureSorted merges the sorter's
// order by direct comparison and the two must agree.
TFileList::TFileList(const QLocale& collationLocale, const vcl::TFormatSettings& settings,
                     std::shared_ptr<TWorkPool> pool)
    : collation_(collationLocale), settings_(settings), sorter_(collationLocale, std::move(pool)) {}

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
    // The row and the sorter are given the stored copies, since the views in `facts` end with the
    // call.
    const std::string& path = StorePath(facts.Path);
    const std::string_view name = StoreName(facts.Name);
    rows_.emplace_back(name, path, facts.LastAccessDay, facts.Size, facts.Compressed, facts.Id);
    sorter_.Add(name);
    Changed();
}

void TFileList::Clear() {
    // The sorter reads names inside the blocks, so it is emptied before they are freed.
    sorter_.Clear();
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
    // An EndUpdate without a BeginUpdate is ignored, and in nested updates only the outermost one
    // tells the view.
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
    // A name is never split: one that does not fit starts a new block, and the rest of the old
    // block stays unused. A name longer than kNameBlockSize gets a block of its own size.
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
    if (sorter_.Empty()) {
        return;
    }
    // The sorter numbers the rows added since the last look from 0.
    std::vector<std::uint32_t> fresh = sorter_.Take();
    if (order_.empty()) {
        order_ = std::move(fresh);
        return;
    }
    // Numbers from the sorter become row indices by adding the rows already in order: with 100 of
    // them, number 2 is row 102. This holds because Append adds to both in step.
    const auto first = static_cast<std::uint32_t>(order_.size());

    // Merge into the rows already in order: each new row goes after every older row of
    // an equal name. The older rows have no keys any more, so they are compared directly.
    std::vector<std::uint32_t> merged;
    merged.reserve(order_.size() + fresh.size());
    auto from = order_.cbegin();
    // The new rows come in ascending order, so each search starts where the last one ended.
    for (const std::uint32_t number : fresh) {
        const std::uint32_t index = first + number;
        const QString name = rows_[index].Name();
        const auto to = std::upper_bound(from, order_.cend(), name,
                                         [this](const QString& n, std::uint32_t old) {
                                             return collation_.Compare(n, rows_[old].Name()) < 0;
                                         });
        merged.insert(merged.end(), from, to);
        merged.push_back(index);
        from = to;
    }
    merged.insert(merged.end(), from, order_.cend());
    order_ = std::move(merged);
}
