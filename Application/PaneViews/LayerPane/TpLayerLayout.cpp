/*
 * Builds one row of the layer list and keeps it in step with the layer at position_. State flows
 * in through refresh, which asks the controller about that position and passes the answers to the
 * row's items. Input flows out through the mouse and toggle handlers, which record the change with
 * the controller and then redraw. Two things decide what shows: state_ governs the current row's
 * tools, while the list's current position governs the opacity. Committing a temporary selection
 * can renumber the layers, so onMouse and onEyeToggled work out the position again after it.
 */
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"

#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <string>

namespace {

// Falls back to the untranslated text when there is no resource manager, so a label has words
// either way.
ktString::IString rowText(const char16_t* text) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(ktString::IString(text))
                     : ktString::IString(text);
}

std::string repName(const ktString::CString& item, const char* suffix) {
    return std::string(item.asChar()) + "Rep" + suffix;
}

// The second image serves three of the four states, the disabled one included; a rep made here
// therefore has no separate disabled look.
TpPaneGenericItemRep* makeRep(const std::string& name, const char16_t* normal,
                              const char16_t* other) {
    auto* rep = new TpPaneGenericItemRep(ktString::CString(name.c_str()));
    rep->setStateImageNames(normal, other, other, other);
    return rep;
}

TpPaneGenericItemRep* makeRep4(const std::string& name, const char16_t* image) {
    return makeRep(name, image, image);
}

// A label outside 0 to 7 gets the no-colour picture, so an unexpected value from the controller
// cannot index past the table.
const char16_t* colorLabelImage(int32_t label) {
    static const char16_t* const names[8] = {
        u"layer_mm_label_nocolor.png", u"layer_mm_label_red.png",   u"layer_mm_label_orange.png",
        u"layer_mm_label_yellow.png",  u"layer_mm_label_green.png", u"layer_mm_label_blue.png",
        u"layer_mm_label_violet.png",  u"layer_mm_label_gray.png"};
    return label >= 0 && label < 8 ? names[label] : names[0];
}

} // namespace

TpLayerLayout::TpLayerLayout(TpLayersLayout* list) : WindowLayout("NULL", Horizontal), list_(list) {
    setInteractive(true);
    // The vertical margins below are derived from this height. At 66 the left column is filled
    // exactly: 12 + 25 + 2 for the colour label, then 2 + 25 for the eye.
    const int h = TpLayerPane::rowHeight();

    auto* eyeAndColor = new ktUI::WindowLayout("eyeAndColor", Vertical);
    eyeAndColor->setMargins(2, 0, 3, 0);
    colorLabel_ = new TpLayerLayoutItem("colorMM");
    colorLabel_->setSize(25, 25);
    colorLabel_->setMargins(0, h - 54, 0, 2);
    colorLabel_->setRep(makeRep4(repName(colorLabel_->name(), ""), u"layer_mm_label_nocolor.png"));
    ktRTB::connect(colorLabel_->pointerEvent,
                   ktRTB::makeFunction<ktUI::MouseEvent&, TpLayerLayout>(
                       this, &TpLayerLayout::onColorLabelPointer),
                   connections);
    eyeAndColor->append(colorLabel_);
    eye_ = new TpLayerDoubleStateLayoutItem("eye");
    eye_->setSize(25, 25);
    eye_->setMargins(0, 2, 0, 0);
    // A plain rep goes in first because setOnRep installs its look at once on an item that has
    // none. The open or closed eye then appears when refresh calls setState.
    eye_->setRep(new ktUI::WindowLayoutItemRep("eyeRep"));
    eye_->setOnRep(makeRep("eyeRepOn", u"LayerEye.png", u"LayerEyeOver.png"));
    eye_->setOffRep(makeRep("eyeRepOff", u"LayerEyeClose.png", u"LayerEyeCloseOver.png"));
    ktRTB::connect(eye_->toggled,
                   ktRTB::makeFunction<bool, TpLayerLayout>(this, &TpLayerLayout::onEyeToggled),
                   connections);
    eyeAndColor->append(eye_);
    append(eyeAndColor);

    menuMark_ = new TpLayerLayoutItem("layersMM");
    menuMark_->setInteractive(false);
    menuMark_->setSize(25, 25);
    // Centres the mark vertically, rounding down: (66 - 25) / 2 gives 20 above and below. The left
    // margin of 15 follows the first column's 2 + 25 + 3, which puts the mark at x 45.
    menuMark_->setMargins(15, (h - 25) / 2, 0, (h - 25) / 2);
    menuMark_->setRep(makeRep4("layersMMRep", u"PrimeMMBlue.png"));
    append(menuMark_);

    opacitySlider_ = new ktUI::WindowLayout("opacity_slider", Vertical);
    opacitySlider_->setInteractive(true);
    opacitySlider_->setSize(15, 64);
    opacitySlider_->setMargins(35, (h - 64) / 2, 0, (h - 64) / 2);
    {
        auto* rep = new TpPaneGenericItemRep("opacity_sliderRep");
        rep->setStateImageNames(u"SliderBkg.png", u"SliderBkg.png", u"SliderBkg.png",
                                u"SliderBkg_disabled.png");
        opacitySlider_->setRep(rep);
    }
    opacityFill_ = new ktUI::WindowLayout("opacity_pos_layout", Horizontal);
    opacityFill_->setInteractive(false);
    opacityFill_->setSize(15, 64);
    opacityFill_->setPosition(0, 0);
    {
        TpPaneGenericItemRep* rep = makeRep4("opacity_pos_layoutRep", u"SliderMid.png");
        rep->setImageMode(ktUI::GenericLayoutItemRep::Tile);
        opacityFill_->setRep(rep);
    }
    opacityMark_ = new ktUI::WindowLayoutItem("opacity_pos");
    opacityMark_->setInteractive(false);
    opacityMark_->setSize(15, 5);
    opacityMark_->setPosition(0, 59);
    opacityMark_->setRep(makeRep4("opacity_posRep", u"PosBlue.png"));
    // The mark is a child of the fill, so its position is relative to the fill and not to the
    // slider.
    opacityFill_->append(opacityMark_);
    opacitySlider_->append(opacityFill_);
    append(opacitySlider_);

    auto* moveAndLock = new ktUI::WindowLayout("moveAndLockLayout", Vertical);
    moveAndLock->setMargins(1, 0, 0, 0);
    lock_ = new TpLayerDoubleStateLayoutItem("lock");
    lock_->setSize(25, 25);
    lock_->setMargins(0, h - 60, 4, 5);
    lock_->setRep(new ktUI::WindowLayoutItemRep("lockRep"));
    // The on look is the unlocked one, so state 0 means that transparency can be painted on;
    // onLockToggled depends on this pairing.
    lock_->setOnRep(makeRep("lockRepOn", u"LayerUnlockTrans.png", u"LayerUnlockTransOver.png"));
    lock_->setOffRep(makeRep("lockRepOff", u"LayerLockTrans.png", u"LayerLockTransOver.png"));
    ktRTB::connect(lock_->toggled,
                   ktRTB::makeFunction<bool, TpLayerLayout>(this, &TpLayerLayout::onLockToggled),
                   connections);
    moveAndLock->append(lock_);
    moveHandle_ = new TpLayerLayoutItem("move_layer");
    moveHandle_->setSize(25, 25);
    moveHandle_->setMargins(0, 5, 4, 0);
    moveHandle_->setRep(makeRep("move_layerRep", u"LayerMove.png", u"LayerMoveOver.png"));
    moveAndLock->append(moveHandle_);
    append(moveAndLock);

    for (ktUI::WindowLayoutItem* item :
         {static_cast<ktUI::WindowLayoutItem*>(menuMark_),
          static_cast<ktUI::WindowLayoutItem*>(opacitySlider_),
          static_cast<ktUI::WindowLayoutItem*>(opacityFill_), opacityMark_,
          static_cast<ktUI::WindowLayoutItem*>(moveHandle_),
          static_cast<ktUI::WindowLayoutItem*>(lock_),
          static_cast<ktUI::WindowLayoutItem*>(moveAndLock)})
        currentOnly_.pushBack(item);
    // Lays the row out while the current-row tools are still visible; they are hidden only
    // afterwards, since a new row starts with state_ 0.
    update();
    // The row keeps the width of a whole row whatever its items measure.
    setSize(TpLayerPane::rowWidth(), h);
    for (int i = 0; i < currentOnly_.size(); ++i)
        currentOnly_[i]->setVisible(false);
}

TpLayerLayout::~TpLayerLayout() = default;

// Asks the list by position and does not look at state_, which is set separately and may differ
// for a while.
bool TpLayerLayout::isCurrentRow() const {
    return list_->currentPosition() == position_;
}

// Names what a press would do, not how the layer is now: a hidden layer reads "Show Layer".
ktString::IString TpLayerLayout::visibilityLabel() const {
    return rowText(getLayerPaneController()->isLayerHidden(position_) ? u"Show Layer"
                                                                      : u"Hide Layer");
}

ktString::IString TpLayerLayout::lockLabel() const {
    return rowText(getLayerPaneController()->isTransparencyLocked(position_)
                       ? u"Unlock Transparency"
                       : u"Lock Transparency");
}

void TpLayerLayout::refresh(bool force) {
    TpLayerPaneController* controller = getLayerPaneController();
    bool newRep = false;
    if (!rep()) {
        setRep(new ktUI::WindowLayoutItemRep("LayerThumbnail"));
        newRep = true;
    }
    if (isVisible()) {
        eye_->setLabel(visibilityLabel());
        colorLabel_->setLabel(rowText(u"Color Label"));
        lock_->setLabel(lockLabel());
    }
    // Drawing the picture is tied to a new rep or a forced refresh; the rest of the state below is
    // updated on every call. The current row keeps its old picture while updates are blocked.
    if (newRep || (force && (!isCurrentRow() || !controller->isUpdateBlocked())))
        renderThumbnail(false);
    setColorLabelImage(controller->colorLabel(position_));
    if (state_ == 0) {
        for (int i = 0; i < currentOnly_.size(); ++i)
            currentOnly_[i]->setVisible(false);
    } else {
        // Everything is shown first and the exceptions are hidden after it. This order brings the
        // fill and mark back once the layer is unlocked or visible again.
        for (int i = 0; i < currentOnly_.size(); ++i)
            currentOnly_[i]->setVisible(true);
        const bool locked = controller->isLayerLocked(position_);
        if (locked || controller->isTransparencyLocked(position_) ||
            controller->isLayerHidden(position_)) {
            if (opacitySlider_->rep())
                opacitySlider_->rep()->setState(ktUI::WindowLayoutItemRep::Disabled);
            opacitySlider_->setInteractive(false);
            opacityFill_->setVisible(false);
            opacityMark_->setVisible(false);
            // With only the transparency locked the toggle stays, as it is the way to unlock it
            // again; a locked layer loses it.
            if (locked)
                lock_->setVisible(false);
        } else {
            if (opacitySlider_->rep())
                opacitySlider_->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
            opacitySlider_->setInteractive(true);
        }
        // With a single listed layer there is nowhere to move it, so the handle goes.
        moveHandle_->setVisible(controller->listedLayerCount() > 1);
    }
    eye_->setState(controller->isLayerHidden(position_) ? 1 : 0);
    lock_->setState(controller->isTransparencyLocked(position_) ? 1 : 0);
    // The controller reports the opacity of the current layer alone, so other rows must not take
    // it.
    if (isCurrentRow() && isPositionSet())
        showOpacity(controller->currentOpacity(), false);
}

void TpLayerLayout::renderThumbnail(bool highlighted) {
    TpLayerPaneController* controller = getLayerPaneController();
    controller->syncScale();
    if (!rep())
        setRep(new ktUI::WindowLayoutItemRep("LayerThumbnail"));
    ilImageRef picture =
        controller->renderThumbnail(position_, highlighted, dropAbove_, dropBelow_);
    // Without a picture the image is cleared, which makes visitUpdate try again on the next
    // update.
    rep()->setImage(picture ? new ktUI::Image(picture.get(), 1.0f) : nullptr);
}

// Draws a separate picture without highlight or drop marks, leaving the row's own image untouched.
kt::RefPtr<ktUI::Image> TpLayerLayout::dragImage() {
    TpLayerPaneController* controller = getLayerPaneController();
    controller->syncScale();
    ilImageRef picture = controller->renderThumbnail(position_, false, false, false);
    return picture ? kt::RefPtr<ktUI::Image>(new ktUI::Image(picture.get(), 1.0f))
                   : kt::RefPtr<ktUI::Image>();
}

void TpLayerLayout::beginDrag() {
    renderThumbnail(true);
    list_->invalidateRow(this);
}

// Resets just the handle's look. The picture stays highlighted until renderThumbnail(false) runs,
// for instance through a forced refresh.
void TpLayerLayout::endDrag() {
    if (moveHandle_->rep())
        moveHandle_->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
    list_->pane()->invalidateItem(moveHandle_, true, false);
}

// Expects an opacity from 0 to 1 and does not clamp it. The mark's travel is 59 because the mark
// is 5 high: at 1.0 the fill is 64 and the mark spans 59 to 64; at 0.5 they are 32 and 29.
void TpLayerLayout::showOpacity(float opacity, bool invalidate) {
    opacityFill_->setSize(15, int(opacity * 64.0f));
    opacityMark_->setPosition(0, int(opacity * 59.0f));
    if (invalidate)
        list_->pane()->invalidateItem(opacitySlider_, true, false);
}

void TpLayerLayout::setColorLabelImage(int32_t label) {
    // shownLabel_ starts at 0, matching the no-colour image set in the constructor, so the first
    // refresh of an unlabelled layer changes nothing.
    if (label == shownLabel_ && colorLabel_->rep())
        return;
    shownLabel_ = label;
    // The cast holds because the constructor gives this item a rep from makeRep4; a rep of another
    // type there would break it.
    auto* rep = static_cast<TpPaneGenericItemRep*>(colorLabel_->rep());
    rep->reset();
    const char16_t* image = colorLabelImage(label);
    rep->setStateImageNames(image, image, image, image);
}

// Draws the picture late for a row whose rep has no image yet, before the base class carries on
// with the update.
bool TpLayerLayout::visitUpdate(ktUI::WindowUpdateContext& context) {
    if (rep() && !rep()->image())
        renderThumbnail(false);
    return WindowLayout::visitUpdate(context);
}

bool TpLayerLayout::onMouse(ktUI::MouseEvent& event) {
    if (!event.isInitialPress() || event.button() != 1)
        return true;
    // A double click renames the layer in place. Its first click made the
    // row current and opened the operations menu; the second press reaches
    // the row itself when that menu has closed already, or else the menu,
    // which reports it (below).
    if (event.isDoubleClick()) {
        list_->pane()->nameEdit()->request(position_);
        return true;
    }
    TpLayerPaneController* controller = getLayerPaneController();
    // Must be read before the commit below, which may end the temporary selection; the later steps
    // still need to know that there was one.
    const bool hasTemp = controller->tempSelectionIndex() > 0;
    if (hasTemp) {
        controller->blockUpdate(true, true);
        controller->commitSelection();
        controller->blockUpdate(false, true);
    } else {
        controller->commitSelection();
    }
    int32_t p = position_;
    // After the commit, a row above the current layer is taken to have moved down by one. With the
    // current position at 3, a press on row 5 selects 4, while a press on row 2 still selects 2.
    if (hasTemp && list_->currentPosition() < p)
        p = p - 1;
    const bool changed = list_->selectLayerAt(p);
    // This block lasts until the end of the method and is released there, so a return added in
    // between would leave updates blocked.
    if (hasTemp)
        controller->blockUpdate(true, true);
    ktUI::Rectangle rect;
    // If the row is not found in the pane, the offset is 0 and the press counts as one on the left
    // part.
    const double rowX =
        findItemRect(list_->pane(), this, rect) ? event.position().x - rect.x() : 0.0;
    // At the default width of 150 the limit is 105, where the opacity slider begins; a press
    // beyond it just selects the layer.
    if (rowX <= size().x - 45) {
        // The left part of the row opens the layer operations menu where
        // the pen is.
        ktLinear::Point2d at = event.screenPosition();
        (void)list_->pane()->toScreen(at);
        const int32_t chosen =
            controller->showRowMenu(position_, float(at.x), float(at.y), !changed);
        // The edit is only queued here and begins on a later turn, after this press has been
        // handled. It uses p, the position after the commit.
        if (chosen == TpLayerPaneHooks::kMenuPressedAgain)
            list_->pane()->nameEdit()->request(p);
        if (chosen < 1) {
            controller->updateSelectionTool(p, false);
        } else {
            if (!hasTemp)
                controller->showLayer(false);
            controller->updateSelectionTool(p, true);
        }
    } else {
        controller->updateSelectionTool(p, false);
    }
    if (hasTemp)
        controller->blockUpdate(false, true);
    return true;
}

// Clears the flag without redrawing; the tools disappear when refresh next reads it.
bool TpLayerLayout::onLeave() {
    if (!isCurrentRow())
        state_ = 0;
    return true;
}

void TpLayerLayout::onEyeToggled(bool on) {
    TpLayerPaneController* controller = getLayerPaneController();
    const bool hasTemp = controller->tempSelectionIndex() > 0;
    int32_t p = position_;
    TpLayerLayout* target = this;
    if (hasTemp) {
        controller->commitSelection();
        // The same renumbering as in onMouse. For row 4 with the current layer at 2, visibility is
        // recorded for 3 and the row now at 3 is refreshed, if there is one.
        if (list_->currentPosition() < p) {
            p = p - 1;
            target = list_->rowFor(p);
        }
    }
    controller->recordVisibility(!on, p);
    if (target) {
        target->refresh(true);
        list_->invalidateRow(target);
    }
    eye_->setLabel(visibilityLabel());
    list_->pane()->invalidateItem(nullptr, true, true);
    if (hasTemp)
        controller->updateSelectionTool(position_, true);
}

void TpLayerLayout::onLockToggled(bool on) {
    TpLayerPaneController* controller = getLayerPaneController();
    // True means the toggle returned to its on look, the unlocked one, hence the unlock here.
    if (on)
        controller->recordTransparencyUnlock(position_);
    else
        controller->recordTransparencyLock(position_);
    refresh(true);
    // Set again because refresh updates the labels only while the row is visible.
    lock_->setLabel(lockLabel());
    list_->pane()->invalidateItem(nullptr, true, true);
    list_->invalidateRow(this);
}

void TpLayerLayout::onColorLabelPointer(ktUI::MouseEvent& event) {
    // The item forwards every mouse event it gets, so without this test the menu would open on
    // more than the press.
    if (!event.isInitialPress())
        return;
    TpLayerPaneController* controller = getLayerPaneController();
    controller->commitSelection();
    ktLinear::Point2d at = event.screenPosition();
    (void)list_->pane()->toScreen(at);
    if (controller->showColorLabelMenu(position_, float(at.x), float(at.y)) > 0) {
        // The menu's result only tells that something was chosen; the label itself is read back
        // from the controller.
        setColorLabelImage(controller->colorLabel(position_));
        controller->showLayer(false);
    }
    controller->updateSelectionTool(position_, false);
}
