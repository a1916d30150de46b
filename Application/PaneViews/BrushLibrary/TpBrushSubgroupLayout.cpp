/*
 * Keeps a row of brush icons whose slots are reused when its brushes change. The constructor fills
 * slots from the records and pads the row to kSlotsPerRow; setBrushes assigns new records to the
 * same slots, hides the surplus and has the row laid out again. Hidden slots stay in items_, so
 * the searches and the count go by each slot's visible or interactive flag.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushSubgroupLayout.h"

#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"

namespace {

// The slot is named after its row and place, such as "Row.3"; preset id -1 marks it as having no
// brush.
TpBrushLayoutItem* makeEmptyBrushSlot(const ktString::CString& rowName, int index) {
    ktString::CString name;
    (void)name.format("%s.%d", rowName.asChar(), index);
    auto* item = new TpBrushLayoutItem(name, -1);
    item->setSize(TpBrushLayoutItem::kItemSize, TpBrushLayoutItem::kItemSize);
    item->setRep(new TpBrushItemImageRep("BrushRep"));
    return item;
}

} // namespace

TpBrushSubgroupLayout::TpBrushSubgroupLayout(const ktString::CString& name,
                                             const TpBrushItemInfoList& records)
    : ktUI::WindowLayout(name, Horizontal) {
    setInteractive(true);
    for (int i = 0; i < records.size(); ++i)
        appendSlot(TpBrushLayoutItem::fromInfo(name, i, records[i]));
    for (int i = records.size(); i < kSlotsPerRow; ++i) {
        TpBrushLayoutItem* slot = makeEmptyBrushSlot(name, i);
        // True only in a row without records: with 5 records the loop starts at 5 and slots 5 to
        // 17 are all hidden.
        slot->setVisible(i == 0);
        slot->setInteractive(i == 0);
        appendSlot(slot);
    }
}

TpBrushSubgroupLayout::~TpBrushSubgroupLayout() = default;

// Adds to the layout and to items_ together, so an index in items_ is the slot's place in the row.
void TpBrushSubgroupLayout::appendSlot(TpBrushLayoutItem* item) {
    append(item);
    items_.pushBack(item);
}

void TpBrushSubgroupLayout::setBrushes(const TpBrushItemInfoList& records) {
    for (int i = 0; i < records.size(); ++i) {
        if (i < items_.size()) {
            TpBrushLayoutItem* slot = items_[i];
            slot->setVisible(true);
            slot->setInteractive(true);
            slot->assign(records[i]);
            // The reused look may still be in a state set for the former brush.
            if (slot->rep())
                slot->rep()->setState(0);
        } else {
            appendSlot(TpBrushLayoutItem::fromInfo(name(), i, records[i]));
        }
    }
    // With 3 records, slots 3 to 17 are hidden; with none, slot 0 is emptied and 1 to 17 are
    // hidden.
    for (int i = records.size(); i < items_.size(); ++i) {
        TpBrushLayoutItem* slot = items_[i];
        if (i == 0) {
            // The empty row's one slot stays where it was, showing nothing.
            slot->setPresetId(-1);
            slot->setRep(new TpBrushItemImageRep("BrushRep"));
        } else {
            slot->setVisible(false);
            slot->setInteractive(false);
        }
    }
    // Positions and size from the last fill are dropped before update, as the number of shown
    // slots may have changed.
    for (TpBrushLayoutItem* slot : items_)
        slot->unsetPosition();
    unsetSize();
    update();
}

TpBrushLayoutItem* TpBrushSubgroupLayout::findItem(int32_t presetId) const {
    if (!isVisible())
        return nullptr;
    // A slot hidden by setBrushes keeps its former preset id, so without the visibility test a
    // removed brush would still be found.
    for (TpBrushLayoutItem* slot : items_)
        if (slot->isVisible() && slot->presetId() == presetId)
            return slot;
    return nullptr;
}

TpBrushLayoutItem* TpBrushSubgroupLayout::lastInteractiveItem() const {
    for (int i = items_.size() - 1; i >= 0; --i)
        if (items_[i]->isInteractive())
            return items_[i];
    return nullptr;
}

int TpBrushSubgroupLayout::visibleItemCount() const {
    int count = 0;
    for (TpBrushLayoutItem* slot : items_)
        count += slot->isVisible() ? 1 : 0;
    return count;
}
