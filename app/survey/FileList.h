// The rows of one scan, always in ascending name order when anyone looks.
#pragma once

#include "app/survey/FileRow.h"
#include "app/survey/NameCollation.h"
#include "app/survey/NameSorter.h"
#include "platform/rtl/ListData.h"
#include "platform/rtl/SysUtils.h"

#include <QLocale>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Rows are compared by name with the locale's collation, case-sensitive; rows with equal
// names keep the order in which they were added. Appending is cheap: new rows are sorted
// by collation keys, made once per row on a pool of threads while the scan goes on,
// and merged into the rows already in order when the list is next read. A scan of n files
// costs O(n log n).
class TFileList final : public vcl::TListData {
public:
    enum TColumn { colName, colPath, colLastAccessed, colSize, colCompressed, colCount };

    // `settings` must outlive the list; by default the program's settings. The keys are
    // made and sorted on `pool` (the survey's), or without one on the caller's thread.
    explicit TFileList(const QLocale& collationLocale = QLocale::system(),
                       const vcl::TFormatSettings& settings = vcl::FormatSettings,
                       std::shared_ptr<TWorkPool> pool = nullptr);
    TFileList(std::shared_ptr<TWorkPool> pool, const QLocale& collationLocale)
        : TFileList(collationLocale, vcl::FormatSettings, std::move(pool)) {}
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    int RowCount() const override;
    int ColumnCount() const override { return colCount; }
    QString CellText(int row, int column) const override;

    // The row at `index` of the name order.
    const TFileRow& Row(int index) const;

    void Append(const TFileFacts& facts);
    void Clear();

    // Puts the rows added since the last look into order. Call it before a view or other
    // threads read the rows: a read sorts too, but may then wait and throw on the
    // reader's side.
    void Sort() { EnsureSorted(); }

    // Between BeginUpdate and the matching EndUpdate, appends do not tell the view one by
    // one; EndUpdate tells it once if anything changed.
    void BeginUpdate();
    void EndUpdate();
    class TUpdate {
    public:
        explicit TUpdate(TFileList& list) : list_(list) { list_.BeginUpdate(); }
        ~TUpdate() { list_.EndUpdate(); }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TFileList& list_;
    };

private:
    void Changed();
    void EnsureSorted() const;
    std::string_view StoreName(std::string_view name);
    const std::string& StorePath(std::string_view path);

    TNameCollation collation_;
    const vcl::TFormatSettings& settings_;

    // Rows in the order they were added; order_ holds indices of the sorted ones.
    std::vector<TFileRow> rows_;
    mutable std::vector<std::uint32_t> order_;

    // Names in large blocks and folders once each: the rows point into both, and
    // neither moves while the list lives.
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::deque<std::string> paths_;

    // Rows added since the list was last read; it reads the names above, so it goes first.
    mutable TNameSorter sorter_;

    int updateDepth_ = 0;
    bool changedInUpdate_ = false;
};
