#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <cstdint>

class TpLayerLayout;
class TpLayerPane;

/// The column of layer rows of the layer pane, position 1 at the bottom,
/// one pixel between rows, and the window through which the pane shows a
/// part of a column taller than itself (empty: the whole column). Rows are
/// made as the stack grows and kept, hidden, when it shrinks.
/// Threads: UI thread only.
class TpLayersLayout : public ktUI::WindowLayout {
public:
    TpLayersLayout(const ktString::CString& name, TpLayerPane* pane);
    ~TpLayersLayout() override;

    void addRow();
    /// Brings the rows in line with the stack: numbered, shown or hidden,
    /// refreshed, stacked again from the bottom; the window is dropped.
    void rebuildRows();
    /// n x (row height + 1) - 1 for 0 < n <= listed count; the listed
    /// count for any other n.
    int rowsHeight(int n) const;
    int rowSlotWidth() const;
    static int defaultVisibleRows() { return 6; }
    static int minPosition() { return 1; }
    int maxPosition() const;

    int32_t currentPosition() const { return current_; }
    TpLayerLayout* rowFor(int32_t position) const;
    TpLayerLayout* currentRow() const { return rowFor(current_); }
    int rowCount() const { return rows_.size(); }
    TpLayerLayout* rowAt(int index) const { return rows_[index]; }
    int32_t builtCount() const { return builtCount_; }

    /// The window, or the list's own rectangle at (0, 0) without one.
    void visibleRect(ktUI::Rectangle& rect) const;
    int distanceFromTop() const { return distanceFromTop_; }
    bool fitsWithoutScrolling() const;
    bool countChanged() const;
    /// The rows stand for no stack until they are rebuilt.
    void forgetRows() { builtCount_ = -1; }
    bool countChangedMuch() const;

    /// A recorded change of the current layer; whether it was another one.
    bool selectLayerAt(int32_t position);
    void selectRow(int32_t position);
    void invalidateRow(TpLayerLayout* row);
    /// Shows the content rectangle r (content coordinates, y up) through
    /// the list: the list takes r's size and the rows move with r.
    void scrollTo(const ktUI::Rectangle& r);
    bool scrollRowTowardTop();
    bool scrollRowTowardBottom();
    /// Marks the edge of the row at which a dragged row would land.
    void showDropMarker(int32_t target);

    TpLayerPane* pane() const { return pane_; }

private:
    void placeRows(double windowY);

    TpLayerPane* pane_;
    ktDynArrayOf<TpLayerLayout*> rows_;
    int32_t builtCount_ = 0;
    int32_t current_ = -1;
    ktUI::Rectangle window_;
    int distanceFromTop_ = 0;
};
