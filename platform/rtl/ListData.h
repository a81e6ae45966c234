// The rows a report list shows. The list asks for a cell's text only when it draws it,
// so a source may keep compact values and make texts on demand.
#pragma once

#include <QString>
#include <functional>

namespace vcl {

class TListData {
public:
    virtual ~TListData() = default;
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual QString CellText(int row, int column) const = 0;

    // Set by the list that shows the source: the rows were replaced as a whole
    // (cleared, filled, re-sorted). A source calls it after every such change.
    std::function<void()> OnReset;

protected:
    void NotifyReset() const {
        if (OnReset) {
            OnReset();
        }
    }
};

} // namespace vcl
