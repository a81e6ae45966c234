// The report list: a virtual list over a TListData, one line per row under column
// headers. The view asks its rows for a cell's text only when it draws or reads that
// cell, so a million rows cost the rows' own memory and scroll as fast as a hundred.
#pragma once

#include "platform/rtl/ListData.h"
#include "platform/vcl/Controls.h"

#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace vcl {

class TListView;
class ListViewModel;

// One column of a report list. Changes show at once.
class TListColumn {
public:
    int Index() const noexcept { return index_; }
    const QString& Caption() const noexcept { return caption_; }
    void SetCaption(const QString& value);
    // Pixels; the platform's default is 50.
    int Width() const noexcept { return width_; }
    void SetWidth(int value);
    // The first column is always left-aligned, as the platform's report lists do.
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment value);

private:
    friend class TListColumns;
    friend class TListView;
    TListColumn(TListView& view, int index) : view_(view), index_(index) {}

    TListView& view_;
    int index_;
    QString caption_;
    int width_ = 50;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TListColumns {
public:
    explicit TListColumns(TListView& view) : view_(view) {}
    TListColumns(const TListColumns&) = delete;
    TListColumns& operator=(const TListColumns&) = delete;

    // A new last column; it lives as long as the list or until Clear.
    TListColumn* Add();
    int Count() const noexcept { return static_cast<int>(columns_.size()); }
    TListColumn* Items(int index) const { return columns_.at(static_cast<size_t>(index)).get(); }
    void Clear();

private:
    TListView& view_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
};

// Only the report style exists in this layer.
enum class TViewStyle { vsReport };
// How rows are ordered. In a virtual list the rows' source keeps the order: stText and
// stBoth say the source keeps the rows sorted by their first column; the list itself
// never reorders rows, and a click on a column header does not re-sort.
enum class TSortType { stNone, stData, stText, stBoth };

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    TListColumns& Columns() noexcept { return columns_; }

    // The rows shown, owned by the list. A source may hold more columns than the list
    // shows; cells of columns it does not have are empty.
    TListData* Data() const noexcept { return data_.get(); }
    void SetData(std::unique_ptr<TListData> value);
    // Number of rows shown.
    int ItemCount() const;

    TViewStyle ViewStyle() const noexcept { return viewStyle_; }
    void SetViewStyle(TViewStyle value) { viewStyle_ = value; }

    // Default False. When False, F2 or a click on the selected row edits the first
    // column in place; the finished text goes to OnEdited, which stores it in the rows
    // (without a handler the edit is dropped).
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool value);
    std::function<void(TObject* Sender, int Row, QString& S)> OnEdited;

    // The row under a pointer that rests for HoverTime milliseconds becomes selected.
    bool HotTrack() const noexcept { return hotTrack_; }
    void SetHotTrack(bool value);
    int HoverTime() const noexcept { return hoverTime_; }
    void SetHoverTime(int ms);

    // True highlights the whole row of a selected item, False its first cell only.
    bool RowSelect() const noexcept { return rowSelect_; }
    void SetRowSelect(bool value);
    bool MultiSelect() const noexcept { return multiSelect_; }
    void SetMultiSelect(bool value);

    TSortType SortType() const noexcept { return sortType_; }
    void SetSortType(TSortType value) { sortType_ = value; }

    // Whether column headers act as buttons (pressed look); never a re-sort.
    bool ColumnClick() const noexcept { return columnClick_; }
    void SetColumnClick(bool value);

    // The first selected row, or -1; setting -1 clears the selection.
    int Selected() const;
    void SetSelected(int row);
    int SelCount() const;
    bool IsSelected(int row) const;

    QTableView* View() const;
    QAbstractItemModel* Model() const;

private:
    friend class TListColumn;
    friend class TListColumns;
    friend class ListViewModel;
    void ColumnsChanged();
    void ColumnChanged(const TListColumn& column);
    void HoverRested(QPoint pos);

    TListColumns columns_;
    std::unique_ptr<TListData> data_;
    std::unique_ptr<ListViewModel> model_;
    TViewStyle viewStyle_ = TViewStyle::vsReport;
    bool readOnly_ = false;
    bool hotTrack_ = false;
    int hoverTime_ = 400;
    bool rowSelect_ = false;
    bool multiSelect_ = false;
    TSortType sortType_ = TSortType::stNone;
    bool columnClick_ = true;
    QPointer<QObject> hover_;
};

} // namespace vcl
