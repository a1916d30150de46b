/*
 * Turns mouse input on a row's small items into signals. The plain item forwards each event as it
 * comes, while the two-state item swaps between two kept looks and reports the flip, so the row
 * can act on the layer.
 */
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"

#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

TpLayerLayoutItem::TpLayerLayoutItem(const ktString::CString& name) : WindowLayoutItem(name) {}

TpLayerLayoutItem::~TpLayerLayoutItem() = default;

bool TpLayerLayoutItem::onMouse(ktUI::MouseEvent& event) {
    pointerEvent.emit(event);
    return true;
}

bool TpLayerLayoutItem::onLeave() {
    return false;
}

TpLayerDoubleStateLayoutItem::TpLayerDoubleStateLayoutItem(const ktString::CString& name)
    : TpLayerLayoutItem(name) {}

TpLayerDoubleStateLayoutItem::~TpLayerDoubleStateLayoutItem() = default;

void TpLayerDoubleStateLayoutItem::setOnRep(ktUI::WindowLayoutItemRep* rep) {
    onRep_ = rep;
    if (!this->rep() && rep) {
        setRep(rep);
        rep->setState(ktUI::WindowLayoutItemRep::Normal);
    }
}

void TpLayerDoubleStateLayoutItem::setOffRep(ktUI::WindowLayoutItemRep* rep) {
    offRep_ = rep;
}

void TpLayerDoubleStateLayoutItem::setState(int state) {
    state_ = state;
    // A look that was not supplied leaves the item without one.
    ktUI::WindowLayoutItemRep* next = state != 0 ? offRep_.get() : onRep_.get();
    // The look taking over shows what the pointer does now (over or not),
    // not what it did when that look was last shown.
    if (next && rep() && next != rep() && !rep()->isDisabled())
        next->setState(rep()->state());
    setRep(next);
}

bool TpLayerDoubleStateLayoutItem::onMouse(ktUI::MouseEvent& event) {
    if (event.isInitialPress()) {
        // The flip comes before the signal, so listeners already see the new state.
        toggle();
        toggled.emit(state_ == 0);
    }
    // The rep is fetched after the signal because a listener may call setState and change the
    // look.
    if (rep())
        rep()->setState(ktUI::WindowLayoutItemRep::Over);
    return true;
}

bool TpLayerDoubleStateLayoutItem::onLeave() {
    if (rep())
        rep()->setState(ktUI::WindowLayoutItemRep::Normal);
    return true;
}
