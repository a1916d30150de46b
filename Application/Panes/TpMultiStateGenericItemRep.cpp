/*
 * Presents one of several four-state looks as if it were a single look. State changes and resets
 * go to every variant, so an unselected one is already in step when it is chosen. Selecting a
 * variant copies its names and colours here, and its pictures are then fetched on demand and held
 * per state.
 */
#include "Application/Panes/TpMultiStateGenericItemRep.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"

TpMultiStateGenericItemRep::TpMultiStateGenericItemRep(const ktString::CString& name)
    : TpPaneGenericItemRep(name) {}

TpMultiStateGenericItemRep::~TpMultiStateGenericItemRep() = default;

void TpMultiStateGenericItemRep::setState(int state) {
    for (int i = 0; i < stateSets_.size(); ++i)
        stateSets_[i]->setState(state);
    TpPaneGenericItemRep::setState(state);
}

void TpMultiStateGenericItemRep::reset() {
    for (int i = 0; i < stateSets_.size(); ++i)
        stateSets_[i]->reset();
    ktUI::GenericLayoutItemRep::reset();
}

ktUI::Image* TpMultiStateGenericItemRep::imageForState(int state) {
    if (state < 0 || state > 3)
        return nullptr;
    if (ktUI::Image* held = stateImage(state))
        return held;
    // Without a selected variant nothing shows: the callers select one right
    // after adding them, so this guards only against misuse.
    if (currentSet_ < 0 || currentSet_ >= stateSets_.size())
        return nullptr;
    // The variant is asked without the state number, so it must already have been put in this
    // state through setState; the answer is then held under the number given.
    ktUI::Image* image = stateSets_[currentSet_]->currentImage();
    holdStateImage(state, image);
    return image;
}

void TpMultiStateGenericItemRep::addStateSet(TpPaneGenericItemRep* set) {
    if (set)
        stateSets_.pushBack(kt::RefPtr<TpPaneGenericItemRep>(set));
}

void TpMultiStateGenericItemRep::selectStateSet(int index) {
    // An index out of range is stored too, and from then on a state with no held picture gives
    // null.
    currentSet_ = index;
    if (index < 0 || index >= stateSets_.size())
        return;
    TpPaneGenericItemRep* set = stateSets_[index].get();
    setStateImageNames(set->stateImageName(0), set->stateImageName(1), set->stateImageName(2),
                       set->stateImageName(3));
    // Held pictures come from the previous variant, and imageForState would return them before
    // asking the new one.
    setImage(nullptr);
    setColor(nullptr);
    setImages(nullptr, nullptr, nullptr, nullptr);
    ktDynArrayOf<kt::RefPtr<ktUI::Color>> colors;
    set->appendStateColors(colors);
    // The variant must have appended at least four colours, one for each state in order.
    setColors(colors[0].get(), colors[1].get(), colors[2].get(), colors[3].get());
    markDirty();
}

TpMultiStateGenericItemRep* asMultiStateGenericItemRep(ktUI::WindowLayoutItemRep* rep) {
    return dynamic_cast<TpMultiStateGenericItemRep*>(rep);
}
