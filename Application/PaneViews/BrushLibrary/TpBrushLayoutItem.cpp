/*
 * Makes brush slots from records, refills them in place and turns a mouse release into a request
 * to make the slot's preset current. Filling a slot only passes icon names to its look, which
 * reads a picture when a state is first drawn. The request leaves through the hook table, so a
 * slot needs no pointer to the pane.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Components/UI/ktUIMouseEvent.h"

TpBrushLayoutItem::TpBrushLayoutItem(const ktString::CString& name, int32_t presetId)
    : ktUI::WindowLayoutItem(name), presetId_(presetId) {}

TpBrushLayoutItem::~TpBrushLayoutItem() = default;

TpBrushLayoutItem* TpBrushLayoutItem::fromInfo(const ktString::CString& ownerName, int index,
                                               const TpBrushItemInfo& info) {
    auto* rep = new TpBrushItemImageRep("BrushRep");
    rep->setStateImageNames(info.imageNames[0], info.imageNames[1], info.imageNames[2],
                            info.imageNames[3]);
    // Slot 2 of an owner named "Line1" is called "Line1.2".
    ktString::CString name;
    (void)name.format("%s.%d", ownerName.asChar(), index);
    auto* item = new TpBrushLayoutItem(name, info.presetId);
    item->setSize(kItemSize, kItemSize);
    item->setLabel(info.label);
    item->setRep(rep);
    return item;
}

bool TpBrushLayoutItem::onMouse(ktUI::MouseEvent& event) {
    // The pane selects on its own click handling; a release reaching the
    // item is one the pane handed on, so it selects here.
    if (event.isButtonRelease())
        selectPreset();
    return true;
}

bool TpBrushLayoutItem::onLeave() {
    return false;
}

void TpBrushLayoutItem::assign(const TpBrushItemInfo& info) {
    presetId_ = info.presetId;
    setLabel(info.label);
    if (TpBrushItemImageRep* look = imageRep()) {
        // The reset comes first because the look reads an icon only for a state that holds none;
        // pictures kept from the old preset would otherwise go on showing.
        look->reset();
        look->setStateImageNames(info.imageNames[0], info.imageNames[1], info.imageNames[2],
                                 info.imageNames[3]);
    }
}

void TpBrushLayoutItem::refreshLabel() {
    if (TpBrushPresetSource* presets = brushPresetSource())
        setLabel(presets->displayName(presetId_));
}

void TpBrushLayoutItem::selectPreset() {
    // Without a pane the entry is empty and the release selects nothing, yet onMouse still answers
    // true.
    if (auto select = brushLibraryHooks().selectBrushPreset)
        select(presetId_);
}

TpBrushItemImageRep* TpBrushLayoutItem::imageRep() const {
    return dynamic_cast<TpBrushItemImageRep*>(rep());
}
