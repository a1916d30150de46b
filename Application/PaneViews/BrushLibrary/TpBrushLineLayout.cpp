#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"

#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"

TpBrushLineLayout::TpBrushLineLayout() : ktUI::WindowLayout("Brush", Horizontal) {}

TpBrushLineLayout::TpBrushLineLayout(const ktString::CString& name,
                                     const TpBrushItemInfoList& records)
    : ktUI::WindowLayout(name, Vertical) {
    for (int i = 0; i < records.size(); ++i) {
        TpBrushLayoutItem* item = TpBrushLayoutItem::fromInfo(name, i, records[i]);
        // A column stacks from the bottom up, so the list, read from the
        // top, is built by putting each record in front.
        prepend(item);
        items_.pushBack(item);
    }
    update();
}

TpBrushLineLayout::~TpBrushLineLayout() = default;

int TpBrushLineLayout::length() const {
    return items_.size() * itemSize();
}

ktUI::Rectangle TpBrushLineLayout::topRect() const {
    const int size = itemSize();
    return ktUI::Rectangle(0, (items_.size() - 4) * size, size, 4 * size);
}

TpBrushLayoutItem* TpBrushLineLayout::findItem(int32_t presetId) const {
    for (TpBrushLayoutItem* item : items_)
        if (item->presetId() == presetId)
            return item;
    return nullptr;
}

void TpBrushLineLayout::assignAll(const TpBrushItemInfoList& records) {
    // The pane always hands the whole quick group; a shorter list refills
    // what it can rather than reading past its end.
    const int count = items_.size() < records.size() ? items_.size() : records.size();
    for (int i = 0; i < count; ++i)
        items_[i]->assign(records[i]);
}

void TpBrushLineLayout::refreshLabels() {
    for (TpBrushLayoutItem* item : items_)
        item->refreshLabel();
}
