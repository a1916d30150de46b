#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushItemInfo.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpBrushLayoutItem;

/// One column of quick-access brush icons, listed from the top: record 0 is
/// the top slot. The column makes its slots once; later refills change
/// what they show, never how many there are.
/// Threads: UI thread only.
class TpBrushLineLayout : public ktUI::WindowLayout {
public:
    /// An empty horizontal layout named "Brush": the type of a drop target.
    TpBrushLineLayout();
    /// A column with one 40 x 40 slot per record, laid out at once.
    TpBrushLineLayout(const ktString::CString& name, const TpBrushItemInfoList& records);
    ~TpBrushLineLayout() override;

    static int itemSizeOf() { return 40; }
    int itemSize() const { return itemSizeOf(); }
    /// The column's height: 40 per slot.
    int length() const;
    /// The four topmost slots: (0, (slots - 4) x 40, 40, 160); y is below
    /// zero for a column of fewer than four.
    ktUI::Rectangle topRect() const;
    /// The first slot, from the top, showing the preset; null when none.
    TpBrushLayoutItem* findItem(int32_t presetId) const;
    /// Refills slot i from records[i]; records beyond the slots are left
    /// out and slots beyond a short list keep what they show.
    void assignAll(const TpBrushItemInfoList& records);
    void refreshLabels();

    int itemCount() const { return items_.size(); }
    TpBrushLayoutItem* itemAt(int index) const { return items_[index]; }

private:
    ktDynArrayOf<TpBrushLayoutItem*> items_;
};
