#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/HandlerGuard.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace vcl {

namespace {

Qt::Alignment ColumnAlignment(const TListColumn& c) {
    if (c.Index() == 0) {
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
    switch (c.Alignment()) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// Presents the list's source to Qt's views. It keeps nothing of its own: counts and texts
// are read from the source at the moment a view asks.
class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(TListView& view) : view_(view) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid() || view_.data_ == nullptr) {
            return 0;
        }
        return view_.data_->RowCount();
    }

    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : view_.columns_.Count();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (index.column() < view_.data_->ColumnCount()) {
                return view_.data_->CellText(index.row(), index.column());
            }
            return QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(*view_.columns_.Items(index.column())));
        case Qt::AccessibleDescriptionRole:
            return RowDescription(index.row());
        default:
            return {};
        }
    }

    // The whole row for a screen reader, which speaks a cell's description after its
    // name: each non-empty cell after its column's caption.
    QString RowDescription(int row) const {
        QStringList parts;
        for (int c = 0; c < view_.columns_.Count() && c < view_.data_->ColumnCount(); ++c) {
            const QString text = view_.data_->CellText(row, c);
            if (!text.isEmpty()) {
                parts << view_.columns_.Items(c)->Caption() + QStringLiteral(": ") + text;
            }
        }
        return parts.join(QStringLiteral(", "));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= view_.columns_.Count()) {
            return {};
        }
        const TListColumn& c = *view_.columns_.Items(section);
        switch (role) {
        case Qt::DisplayRole:
            return c.Caption();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(c));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (!view_.readOnly_ && index.column() == 0) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !view_.OnEdited) {
            return false;
        }
        QString text = value.toString();
        RunGuarded(&view_, [&] { view_.OnEdited(&view_, index.row(), text); });
        emit dataChanged(index, index);
        return true;
    }

    // The source changed as a whole (cleared, filled, re-sorted) and has already told us
    // afterwards, so the bracket is empty: nobody can look in between on this thread.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

    void HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

    void ColumnCellsChanged(int column) {
        const int rows = rowCount();
        if (rows > 0) {
            emit dataChanged(index(0, column), index(rows - 1, column), {Qt::TextAlignmentRole});
        }
    }

private:
    TListView& view_;
};

namespace {

// Without RowSelect only the first cell of a selected row is highlighted: the view has
// already laid the row's highlight under every cell, so the other cells paint over it.
class ListDelegate : public QStyledItemDelegate {
public:
    ListDelegate(const bool& rowSelect, QObject* parent)
        : QStyledItemDelegate(parent), rowSelect_(rowSelect) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (Unhighlighted(index) && (option.state & QStyle::State_Selected)) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view marks the focused row itself, as one frame, not cell by cell.
        option->state &= ~QStyle::State_HasFocus;
        if (Unhighlighted(index)) {
            option->state &= ~QStyle::State_Selected;
        }
    }

private:
    bool Unhighlighted(const QModelIndex& index) const { return !rowSelect_ && index.column() > 0; }
    const bool& rowSelect_;
};

// The keyboard of a classic report list: the focus is on a row, never on a cell. Home and
// End go to the first and the last row, Left and Right scroll across the columns, and the
// focused row carries a dotted frame (over the highlighted part of the row) whenever the
// list has the focus, also before any row is selected.
class ReportView : public QTableView {
public:
    explicit ReportView(const bool& rowSelect) : rowSelect_(rowSelect) {}

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        QAbstractItemModel* m = model();
        const int rows = m != nullptr ? m->rowCount() : 0;
        if (rows == 0) {
            return {};
        }
        switch (action) {
        case MoveHome:
            return m->index(0, 0);
        case MoveEnd:
            return m->index(rows - 1, 0);
        case MoveLeft:
        case MoveRight:
            horizontalScrollBar()->triggerAction(action == MoveLeft
                                                     ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
            return currentIndex();
        default:
            break;
        }
        const QModelIndex to = QTableView::moveCursor(action, modifiers);
        return to.isValid() ? m->index(to.row(), 0) : to;
    }

    void paintEvent(QPaintEvent* e) override {
        QTableView::paintEvent(e);
        const QModelIndex current = currentIndex();
        if (!hasFocus() || !current.isValid() || model()->columnCount() == 0) {
            return;
        }
        QRect r = visualRect(model()->index(current.row(), 0));
        if (rowSelect_) {
            r = r.united(visualRect(model()->index(current.row(), model()->columnCount() - 1)));
        }
        QPainter p(viewport());
        QPen pen(palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        // The frame spans the row: repaint both rows whole.
        for (const QModelIndex& i : {previous, current}) {
            if (i.isValid()) {
                viewport()->update(QRect(0, rowViewportPosition(i.row()), viewport()->width(),
                                         rowHeight(i.row())));
            }
        }
    }

    void focusInEvent(QFocusEvent* e) override {
        QTableView::focusInEvent(e);
        FocusFirstRow();
        viewport()->update();
    }

    // Rows that arrive while the list has the focus: the first one takes it. After the
    // selection model has heard of the reset too, which clears the current row.
    void reset() override {
        QTableView::reset();
        if (hasFocus()) {
            QMetaObject::invokeMethod(
                this, [this] { FocusFirstRow(); }, Qt::QueuedConnection);
        }
    }

    void focusOutEvent(QFocusEvent* e) override {
        QTableView::focusOutEvent(e);
        viewport()->update();
    }

private:
    // A list with the focus always shows where it is, also when entered by a click or by
    // the program, or filled while it had the focus; nothing gets selected by that.
    void FocusFirstRow() {
        if (hasFocus() && !currentIndex().isValid() && model() != nullptr &&
            model()->rowCount() > 0) {
            selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
        }
    }

    const bool& rowSelect_;
};

// Restarts a timer on every pointer move over the rows; when it runs out the pointer
// has rested.
class HoverWatcher : public QObject {
public:
    HoverWatcher(QWidget* viewport, std::function<void(QPoint)> rested)
        : QObject(viewport), rested_(std::move(rested)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { rested_(pos_); });
        viewport->setMouseTracking(true);
        viewport->installEventFilter(this);
    }
    int interval = 400;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            pos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            timer_.start(interval);
        } else if (event->type() == QEvent::Leave) {
            timer_.stop();
        }
        return false;
    }

private:
    std::function<void(QPoint)> rested_;
    QTimer timer_;
    QPoint pos_;
};

} // namespace

void TListColumn::SetCaption(const QString& value) {
    if (value != caption_) {
        caption_ = value;
        view_.ColumnChanged(*this);
    }
}

void TListColumn::SetWidth(int value) {
    if (value < 0) {
        value = 0;
    }
    if (value != width_) {
        width_ = value;
        view_.ColumnChanged(*this);
    }
}

void TListColumn::SetAlignment(TAlignment value) {
    if (value != alignment_) {
        alignment_ = value;
        view_.ColumnChanged(*this);
        view_.model_->ColumnCellsChanged(index_);
    }
}

TListColumn* TListColumns::Add() {
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(view_, Count())));
    view_.ColumnsChanged();
    return columns_.back().get();
}

void TListColumns::Clear() {
    columns_.clear();
    view_.ColumnsChanged();
}

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner, new ReportView(rowSelect_)), columns_(*this) {
    model_ = std::make_unique<ListViewModel>(*this);
    QTableView* v = View();
    v->setModel(model_.get());
    v->setItemDelegate(new ListDelegate(rowSelect_, v));
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    // Tab leaves the list, as in every report list of the platform.
    v->setTabKeyNavigation(false);
    v->setSortingEnabled(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setTextElideMode(Qt::ElideRight);
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // One fixed height for every row: the view never measures rows it does not show.
    QHeaderView* rowsHeader = v->verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(v->fontMetrics().height() + 4);
    QHeaderView* header = v->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A user's drag of a header divider becomes the column's width.
    QObject::connect(header, &QHeaderView::sectionResized, v, [this](int i, int, int size) {
        if (i >= 0 && i < columns_.Count()) {
            columns_.Items(i)->width_ = size;
        }
    });
    v->resize(250, 150);
}

TListView::~TListView() {
    delete hover_;
    // The parent's widget may have taken ours with it already.
    if (View() != nullptr) {
        View()->setModel(nullptr);
    }
    model_.reset();
    if (data_ != nullptr) {
        data_->OnReset = nullptr;
    }
}

QTableView* TListView::View() const {
    return static_cast<QTableView*>(Widget());
}
QAbstractItemModel* TListView::Model() const {
    return model_.get();
}

void TListView::SetData(std::unique_ptr<TListData> value) {
    if (data_ != nullptr) {
        data_->OnReset = nullptr;
    }
    data_ = std::move(value);
    if (data_ != nullptr) {
        data_->OnReset = [this] { model_->Reset(); };
    }
    model_->Reset();
}

int TListView::ItemCount() const {
    return model_->rowCount();
}

void TListView::SetReadOnly(bool value) {
    readOnly_ = value;
}

void TListView::SetHotTrack(bool value) {
    if (value == hotTrack_) {
        return;
    }
    hotTrack_ = value;
    delete hover_;
    hover_ = nullptr;
    if (value) {
        auto* watcher = new HoverWatcher(View()->viewport(), [this](QPoint p) { HoverRested(p); });
        watcher->interval = hoverTime_;
        hover_ = watcher;
    }
}

void TListView::SetHoverTime(int ms) {
    hoverTime_ = ms < 0 ? 0 : ms;
    if (hover_ != nullptr) {
        static_cast<HoverWatcher*>(hover_.data())->interval = hoverTime_;
    }
}

void TListView::HoverRested(QPoint pos) {
    const QModelIndex at = View()->indexAt(pos);
    if (at.isValid() && !IsSelected(at.row())) {
        SetSelected(at.row());
    }
}

void TListView::SetRowSelect(bool value) {
    if (value != rowSelect_) {
        rowSelect_ = value;
        View()->viewport()->update();
    }
}

void TListView::SetMultiSelect(bool value) {
    multiSelect_ = value;
    View()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

void TListView::SetColumnClick(bool value) {
    columnClick_ = value;
    View()->horizontalHeader()->setSectionsClickable(value);
}

int TListView::Selected() const {
    const QModelIndexList rows = View()->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows) {
        if (first < 0 || i.row() < first) {
            first = i.row();
        }
    }
    return first;
}

void TListView::SetSelected(int row) {
    QItemSelectionModel* sel = View()->selectionModel();
    if (row < 0 || row >= ItemCount()) {
        sel->clearSelection();
        return;
    }
    sel->setCurrentIndex(model_->index(row, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TListView::SelCount() const {
    return static_cast<int>(View()->selectionModel()->selectedRows().size());
}

bool TListView::IsSelected(int row) const {
    return View()->selectionModel()->isRowSelected(row, QModelIndex());
}

void TListView::ColumnsChanged() {
    for (int i = 0; i < columns_.Count(); ++i) {
        columns_.Items(i)->index_ = i;
    }
    model_->Reset();
    for (int i = 0; i < columns_.Count(); ++i) {
        View()->horizontalHeader()->resizeSection(i, columns_.Items(i)->width_);
    }
}

void TListView::ColumnChanged(const TListColumn& column) {
    model_->HeaderChanged(column.Index());
    View()->horizontalHeader()->resizeSection(column.Index(), column.Width());
}

} // namespace vcl
