/*
 * Drives a list view that shows rows supplied by a separate data source, through its Qt model, its
 * table view and simulated mouse input. The fixture builds five columns, and each test hands over
 * a source that makes or stores its texts. When a source changes its rows it sends a reset notice,
 * and the tests then check that model, selection and column widths agree with it. Other tests
 * cover how few texts are fetched, hot-tracking, in-place editing, focus painting and
 * accessibility. Tests that click or compare pixels show the host first, since they need a
 * laid-out view.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/Application.h"
#include "tests/support/ControlHost.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace vcl;

// Rows made on demand from their number, counting how often a text is asked for.
class CountingRows : public TListData {
public:
    // The default of five columns matches the five headers the fixture adds.
    explicit CountingRows(int rows, int columns = 5) : rows_(rows), columns_(columns) {}
    int RowCount() const override { return rows_; }
    int ColumnCount() const override { return columns_; }
    QString CellText(int row, int column) const override {
        // Counting happens in a const method, which is why the counter is mutable.
        ++asked;
        return QStringLiteral("r%1c%2").arg(row).arg(column);
    }
    void Resize(int rows) {
        // The count changes before the notice goes out, so a listener that calls RowCount() in
        // response gets the new value.
        rows_ = rows;
        NotifyReset();
    }
    mutable long asked = 0;

private:
    int rows_;
    int columns_;
};

// Rows with fixed texts.
class TextRows : public TListData {
public:
    // The source has three columns while the fixture's list has five, so these rows also exercise
    // a list that is wider than its data.
    explicit TextRows(std::vector<std::array<QString, 3>> rows) : rows_(std::move(rows)) {}
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int ColumnCount() const override { return 3; }
    QString CellText(int row, int column) const override {
        // at() throws for a row or column outside the data, so a request beyond the third column
        // would show up instead of reading stray memory.
        return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
    }
    void Set(std::vector<std::array<QString, 3>> rows) {
        rows_ = std::move(rows);
        NotifyReset();
    }

private:
    std::vector<std::array<QString, 3>> rows_;
};

class ComCtrlsTest : public test::TControlHostTest {
protected:
    ComCtrlsTest() : TControlHostTest({424, 320}) {}
    void SetUp() override {
        TControlHostTest::SetUp();
        list_ = Add<TListView>();
        list_->SetAlign(TAlign::alClient);
        const char* captions[] = {"Name", "Path", "Last Accessed", "Size", "Compressed"};
        for (const char* caption : captions) {
            list_->Columns().Add()->SetCaption(caption);
        }
        // Only the first two columns get a width. The other three keep the default of 50, which
        // the width test relies on.
        list_->Columns().Items(0)->SetWidth(100);
        list_->Columns().Items(1)->SetWidth(100);
    }
    QString Cell(int row, int column) const {
        // An index outside the model holds no data and comes back as an empty string.
        return list_->Model()->index(row, column).data().toString();
    }
    QPoint RowCentre(int row) const {
        // The point is in viewport coordinates, so a click there reaches the row only while the
        // row is scrolled into view.
        return list_->View()->visualRect(list_->Model()->index(row, 0)).center();
    }

    TListView* list_ = nullptr;
};

TEST_F(ComCtrlsTest, ModelPassesTheModelTester) {
    std::vector<QString> failures;
    // qInstallMessageHandler() takes a plain function pointer, so the lambda cannot capture the
    // local vector. It reaches it through this static pointer instead, which is set again on every
    // run.
    static std::vector<QString>* sink = nullptr;
    sink = &failures;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& m) {
            // Only the model tester's messages are collected. Anything else logged while this
            // handler is installed is dropped.
            if (type != QtDebugMsg && QByteArray(ctx.category) == "qt.modeltest") {
                sink->push_back(m);
            }
        });
    {
        // In Warning mode the tester logs what it finds and the run goes on, so one pass can
        // gather several failures. The inner block destroys the tester before the old message
        // handler returns.
        QAbstractItemModelTester tester(list_->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        auto owned = std::make_unique<TextRows>(
            std::vector<std::array<QString, 3>>{{"a", "/x/", "1"}, {"b", "/y/", "2"}});
        // The list takes over the source, so this raw pointer is used only until SetData(nullptr)
        // below replaces it.
        TextRows* rows = owned.get();
        list_->SetData(std::move(owned));
        rows->Set({{"c", "/z/", ""}});
        // Going from one row to none and then to three covers the resets where a model most easily
        // reports stale counts.
        rows->Set({});
        list_->Columns().Add()->SetCaption("Extra"); // more columns than the source has
        rows->Set({{"d", "/", "3"}, {"e", "/", "4"}, {"f", "/", "5"}});
        list_->Columns().Items(1)->SetAlignment(TAlignment::taRightJustify);
        list_->SetData(nullptr);
    }
    qInstallMessageHandler(previous);
    // Failures are reported only now, with the previous handler back in place.
    for (const QString& f : failures) {
        ADD_FAILURE() << f.toStdString();
    }
}

TEST_F(ComCtrlsTest, ColumnsCaptionsWidthsAndAlignment) {
    QHeaderView* header = list_->View()->horizontalHeader();
    ASSERT_EQ(list_->Model()->columnCount(), 5);
    EXPECT_EQ(list_->Model()->headerData(2, Qt::Horizontal).toString(), "Last Accessed");
    const int widths[] = {100, 100, 50, 50, 50};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list_->Columns().Items(i)->Width(), widths[i]);
        EXPECT_EQ(header->sectionSize(i), widths[i]);
    }
    // Widths survive new rows, and a dragged divider becomes the column's width.
    auto owned = std::make_unique<CountingRows>(10);
    CountingRows* rows = owned.get();
    list_->SetData(std::move(owned));
    rows->Resize(3);
    EXPECT_EQ(header->sectionSize(0), 100);
    // Resizing the header section stands in for dragging the divider. The new width has to travel
    // back from the view to the column object.
    header->resizeSection(3, 77);
    EXPECT_EQ(list_->Columns().Items(3)->Width(), 77);

    list_->Columns().Items(3)->SetCaption("Bytes");
    EXPECT_EQ(list_->Model()->headerData(3, Qt::Horizontal).toString(), "Bytes");
    list_->Columns().Items(3)->SetAlignment(TAlignment::taRightJustify);
    list_->Columns().Items(0)->SetAlignment(TAlignment::taRightJustify);
    auto align = [&](int column) {
        // The role also carries vertical alignment, so the mask keeps just the horizontal part for
        // the comparison.
        return list_->Model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(3), Qt::AlignRight);
    EXPECT_EQ(align(1), Qt::AlignLeft);
    EXPECT_EQ(align(0), Qt::AlignLeft); // the first column stays left-aligned
}

TEST_F(ComCtrlsTest, AMillionRowsAreAskedForOnlyWhatShows) {
    auto owned = std::make_unique<CountingRows>(1'000'000);
    CountingRows* rows = owned.get();
    list_->SetData(std::move(owned));
    ShowHost();
    QTest::qWait(20);
    EXPECT_EQ(list_->ItemCount(), 1'000'000);
    // A thousand texts are 200 full rows of five columns. The bound leaves room for repeated
    // painting but fails if anything walks all the rows.
    EXPECT_LT(rows->asked, 1000);
    EXPECT_GT(rows->asked, 0); // the visible rows were painted from the source

    // The counter starts again so that the jump to the end is measured by itself.
    rows->asked = 0;
    QScrollBar* bar = list_->View()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    list_->View()->viewport()->repaint();
    EXPECT_LT(rows->asked, 1000);
    // Looking up the centre of the last row must lead back to that row, which shows that the
    // scroll bar's maximum really reaches it.
    const QModelIndex last = list_->View()->indexAt(RowCentre(999'999));
    EXPECT_EQ(last.row(), 999'999);
    EXPECT_EQ(Cell(999'999, 4), "r999999c4");

    // Emptied: the view follows the source at once.
    rows->Resize(0);
    EXPECT_EQ(list_->ItemCount(), 0);
    EXPECT_EQ(list_->Selected(), -1);
}

TEST_F(ComCtrlsTest, HeaderClickKeepsTheSourceOrder) {
    // Text sorting is switched on, yet the rows must stay as supplied. Sorted by the third column
    // they would read b, c, a going up or a, c, b going down.
    list_->SetSortType(TSortType::stText);
    list_->SetData(std::make_unique<TextRows>(
        std::vector<std::array<QString, 3>>{{"a", "/", "30"}, {"b", "/", "10"}, {"c", "/", "20"}}));
    ShowHost();
    QHeaderView* header = list_->View()->horizontalHeader();
    // The first two columns are 100 wide, so the third starts at 200 and the click lands at x =
    // 205, inside its header. Clicking twice would bring out both sort directions.
    const QPoint sizeHeader(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    EXPECT_EQ(Cell(0, 0), "a");
    EXPECT_EQ(Cell(1, 0), "b");
    EXPECT_EQ(Cell(2, 0), "c");
    EXPECT_FALSE(list_->View()->isSortingEnabled());
}

TEST_F(ComCtrlsTest, SingleSelectionAndRowHighlight) {
    list_->SetData(std::make_unique<CountingRows>(20));
    ShowHost();
    QWidget* vp = list_->View()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, RowCentre(2));
    EXPECT_EQ(list_->Selected(), 2);
    // Control and Shift would extend a multiple selection. Here each click replaces the selected
    // row, leaving only row 7.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, RowCentre(5));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, RowCentre(7));
    EXPECT_EQ(list_->SelCount(), 1);
    EXPECT_EQ(list_->Selected(), 7);
    list_->SetSelected(-1);
    EXPECT_EQ(list_->SelCount(), 0);

    list_->SetMultiSelect(true);
    // The plain click sets the anchor at row 1 and the Shift click extends to row 3. Three rows
    // are selected, and Selected() gives the first of them rather than the one clicked last.
    QTest::mouseClick(vp, Qt::LeftButton, {}, RowCentre(1));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, RowCentre(3));
    EXPECT_EQ(list_->SelCount(), 3);
    EXPECT_EQ(list_->Selected(), 1);
    list_->SetMultiSelect(false);

    // RowSelect decides whether the highlight covers the other columns too.
    list_->SetSelected(4);
    list_->View()->setFocus();
    const QRect third = list_->View()->visualRect(list_->Model()->index(4, 2));
    // The probe sits two pixels inside the right edge, to read the cell's background rather than
    // its short text.
    const QPoint probe(third.right() - 2, third.center().y());
    // Rows 4 and 6 are both even, so alternating row shades could not make the two probes differ.
    const QRect below = list_->View()->visualRect(list_->Model()->index(6, 2));
    const QPoint reference(below.right() - 2, below.center().y());
    // The third cell looks like one of an unselected row unless RowSelect is on.
    auto highlighted = [&] {
        const QImage img = vp->grab().toImage();
        return img.pixelColor(probe).rgb() != img.pixelColor(reference).rgb();
    };
    list_->SetRowSelect(true);
    EXPECT_TRUE(highlighted());
    list_->SetRowSelect(false);
    EXPECT_FALSE(highlighted());
}

TEST_F(ComCtrlsTest, TheFocusedRowIsFramedBeforeAnyIsSelected) {
    list_->SetData(std::make_unique<CountingRows>(5));
    ShowHostActive();
    QTableView* view = list_->View();
    view->setFocus(Qt::OtherFocusReason);
    // Focus arrives through the event loop once the window is active, so the test waits for it
    // instead of assuming it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 3000));
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(list_->SelCount(), 0);
    // Whether the top edge of row 0 in a column looks different from that of row 2.
    auto marked = [&](int column) {
        const QImage img = view->viewport()->grab().toImage();
        const QRect focused = view->visualRect(list_->Model()->index(0, column));
        const QRect other = view->visualRect(list_->Model()->index(2, column));
        // One differing pixel is enough, since a focus frame may be dotted. Two pixels are skipped
        // at either side to keep neighbouring cell borders out of the comparison.
        for (int x = focused.left() + 2; x < focused.right() - 2; ++x) {
            if (img.pixelColor(x, focused.top()) != img.pixelColor(x, other.top())) {
                return true;
            }
        }
        return false;
    };
    list_->SetRowSelect(true);
    EXPECT_TRUE(marked(0));
    EXPECT_TRUE(marked(3));
    // Without RowSelect the frame is where the highlight would be: the first cell.
    list_->SetRowSelect(false);
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(3));
    view->clearFocus();
    EXPECT_FALSE(marked(0));
}

TEST_F(ComCtrlsTest, HotTrackSelectsTheRowUnderTheRestingPointer) {
    list_->SetData(std::make_unique<CountingRows>(20));
    ShowHost();
    QWidget* vp = list_->View()->viewport();
    list_->SetHoverTime(30);

    QTest::mouseMove(vp, RowCentre(3));
    // The wait is over three times the hover time of 30 ms, so an unwanted selection would have
    // had time to happen.
    QTest::qWait(100);
    EXPECT_EQ(list_->SelCount(), 0) << "no hot-tracking unless asked for";

    list_->SetHotTrack(true);
    QTest::mouseMove(vp, RowCentre(4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list_->Selected() == 4; }, 2000));
    QTest::mouseMove(vp, RowCentre(6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list_->Selected() == 6; }, 2000));
    EXPECT_EQ(list_->SelCount(), 1);

    // A pointer that keeps moving has not rested.
    list_->SetHoverTime(300);
    // The three moves are 100 ms apart, so together they last as long as the hover time of 300 ms.
    // Row 6 stays selected only if every move restarts the wait.
    for (int row : {8, 9, 10}) {
        QTest::mouseMove(vp, RowCentre(row));
        QTest::qWait(100);
        EXPECT_EQ(list_->Selected(), 6);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return list_->Selected() == 10; }, 2000));
}

TEST_F(ComCtrlsTest, ReadOnlyDecidesInPlaceEditing) {
    list_->SetData(std::make_unique<CountingRows>(3));
    QAbstractItemModel* m = list_->Model();
    EXPECT_FALSE(list_->ReadOnly());
    EXPECT_TRUE(m->flags(m->index(1, 0)) & Qt::ItemIsEditable);
    // Only the first column can be edited in place, even when the list is not read-only.
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    int editedRow = -1;
    QString edited;
    list_->OnEdited = [&](TObject*, int row, QString& s) {
        editedRow = row;
        edited = s;
    };
    // The source offers no way to store a text, so the edit is seen only through OnEdited, which
    // gets the row and the new string.
    EXPECT_TRUE(m->setData(m->index(1, 0), "renamed"));
    EXPECT_EQ(editedRow, 1);
    EXPECT_EQ(edited, "renamed");

    list_->SetReadOnly(true);
    EXPECT_FALSE(m->flags(m->index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(2, 0), "x"));
    // The refused edit was aimed at row 2, so a value still at 1 shows that the handler did not
    // run.
    EXPECT_EQ(editedRow, 1);
}

TEST_F(ComCtrlsTest, HeadersAndCellsAreAccessible) {
    list_->SetData(std::make_unique<TextRows>(std::vector<std::array<QString, 3>>{
        {"alpha.txt", "/data/", "01/02/2003"}, {"beta.txt", "/data/sub/", ""}}));
    ShowHost();
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(list_->View());
    ASSERT_NE(acc, nullptr);
    QAccessibleTableInterface* table = acc->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    // The column count follows the list's headers, not the three columns of the source.
    EXPECT_EQ(table->columnCount(), 5);
    QAccessibleInterface* cell = table->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "/data/sub/");
    EXPECT_EQ(table->cellAt(0, 2)->text(QAccessible::Name), "01/02/2003");
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 1);
    // The column headers are the table's children too, with their captions.
    QStringList headers;
    for (int i = 0; i < acc->childCount(); ++i) {
        QAccessibleInterface* child = acc->child(i);
        if (child != nullptr && child->role() == QAccessible::ColumnHeader) {
            headers << child->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(headers, (QStringList{"Name", "Path", "Last Accessed", "Size", "Compressed"}));
}

} // namespace
