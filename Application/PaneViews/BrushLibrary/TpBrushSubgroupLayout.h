#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushItemInfo.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpBrushLayoutItem;

/// One row of a library group: up to 18 brush icons from the left. A row
/// keeps at least 18 slots for its whole life; slots without a brush are
/// hidden, except the first slot of a row with no brush at all, which shows
/// empty (preset id -1, no picture) so an empty group still has a place to
/// drop a brush on.
/// Threads: UI thread only.
class TpBrushSubgroupLayout : public ktUI::WindowLayout {
public:
    static constexpr int kSlotsPerRow = 18;

    /// Builds the row from at most 18 records; interactive.
    TpBrushSubgroupLayout(const ktString::CString& name, const TpBrushItemInfoList& records);
    ~TpBrushSubgroupLayout() override;

    /// Refills the row in place from at most 18 records and lays it out
    /// afresh.
    void setBrushes(const TpBrushItemInfoList& records);
    /// Null when the row is hidden; else the first shown slot with the
    /// preset, or null.
    TpBrushLayoutItem* findItem(int32_t presetId) const;
    /// The rightmost slot that takes the pointer, or null.
    TpBrushLayoutItem* lastInteractiveItem() const;

    int itemCount() const { return items_.size(); }
    TpBrushLayoutItem* itemAt(int index) const { return items_[index]; }
    /// The number of slots shown.
    int visibleItemCount() const;

private:
    void appendSlot(TpBrushLayoutItem* item);

    ktDynArrayOf<TpBrushLayoutItem*> items_;
};
