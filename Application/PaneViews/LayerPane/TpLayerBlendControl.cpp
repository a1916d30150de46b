/*
 * Builds the layer pane's footer: a blend mode chooser with two arrows above a picture, and a row
 * of four command buttons. An arrow press steps the chooser's one-based selection and emits it,
 * and the footer turns that position into a command for the layer pane controller. In the other
 * direction, the footer's update visit reads the controller's state, shows the matching mode and
 * enables or disables two of the buttons. Both directions depend on the order in which the modes
 * were added.
 */
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"

#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <string>

namespace {

constexpr int kCentredText = 1;

TpPanImageItem* makeImageItem(const char* name, int width, int height, const char16_t* normal,
                              const char16_t* over, const char16_t* down,
                              const char16_t* disabled) {
    auto* item = new TpPanImageItem(name);
    item->setSize(width, height);
    item->setStateImageNames(normal, over, down, disabled);
    return item;
}

} // namespace

// Any value outside 1 to 3, including 0, yields the Normal name.
ktString::IString blendModeName(int mode) {
    switch (mode) {
    case 1:
        return ktResourceManager::localized(u"Multiply");
    case 2:
        return ktResourceManager::localized(u"Add");
    case 3:
        return ktResourceManager::localized(u"Screen");
    default:
        return ktResourceManager::localized(u"Normal");
    }
}

// --- Blend control -------------------------------------------------------------

TpLayerBlendControl::TpLayerBlendControl(const ktString::CString& name)
    : WindowLayout(name, Horizontal) {
    // The three picture items share the footer's add-layer button's name.
    previous_ = makeImageItem("LayerPane.FooterAddLayer", 31, 24, u"layer_blending_previous.png",
                              u"layer_blending_previous_over.png",
                              u"layer_blending_previous_over.png", u"layer_blending_previous.png");
    // The handler receives the pressed item, so one method serves both arrows. It tells them apart
    // by pointer, as their names are identical.
    ktRTB::connect(previous_->pressed,
                   ktRTB::makeFunction<TpPanLayoutItem*, ktUI::MouseEvent&, TpLayerBlendControl>(
                       this, &TpLayerBlendControl::onArrow),
                   connections);
    append(previous_);
    modeContainer_ = new ktUI::WindowLayout("BlendContainer", Horizontal);
    modeContainer_->setSize(86, 24);
    append(modeContainer_);
    centre_ = makeImageItem("LayerPane.FooterAddLayer", 86, 24, u"layer_blending_center.png",
                            u"layer_blending_center.png", u"layer_blending_center.png",
                            u"layer_blending_center.png");
    modeContainer_->append(centre_);
    next_ = makeImageItem("LayerPane.FooterAddLayer", 31, 24, u"layer_blending_next.png",
                          u"layer_blending_next_over.png", u"layer_blending_next_over.png",
                          u"layer_blending_next.png");
    ktRTB::connect(next_->pressed,
                   ktRTB::makeFunction<TpPanLayoutItem*, ktUI::MouseEvent&, TpLayerBlendControl>(
                       this, &TpLayerBlendControl::onArrow),
                   connections);
    append(next_);
    setSize(148, 24);
}

TpLayerBlendControl::~TpLayerBlendControl() = default;

// Labels are stacked, not laid side by side. The centre picture ends at x = 86 and the -86 margin
// brings the label back to 0; its own width of 86 then ends at 86 again, so the next label also
// starts at 0. The newest label becomes the selected one.
void TpLayerBlendControl::addMode(const ktString::IString& text) {
    auto* item = new TpPanTextItem("LayerPane.BlendMode");
    item->setSize(86, 24);
    // Over the centre picture: the container is a row.
    item->setMargins(-86, 0, 0, 0);
    item->setText(text, 10.0f, kCentredText);
    modeContainer_->append(item);
    modeItems_.pushBack(item);
    select(modeItems_.size());
}

// The index is one-based: 1 shows modeItems_[0], and 0 or a value past the end hides every label.
// Nothing is emitted here, so callers can sync the display without triggering a command.
void TpLayerBlendControl::select(int index) {
    selected_ = index;
    for (int i = 0; i < modeItems_.size(); ++i)
        modeItems_[i]->setVisible(i == index - 1);
    modeContainer_->arrange();
}

// Wraps at both ends: with four modes, previous from 1 gives 4 and next from 4 gives 1. Events
// other than the initial press are dropped, so holding the button does not keep stepping.
void TpLayerBlendControl::onArrow(TpPanLayoutItem* item, ktUI::MouseEvent& event) {
    const int count = modeItems_.size();
    if (count == 0 || !event.isInitialPress())
        return;
    if (item == previous_)
        selected_ = selected_ <= 1 ? count : selected_ - 1;
    else if (item == next_)
        selected_ = selected_ >= count ? 1 : selected_ + 1;
    if (selected_ > 0) {
        select(selected_);
        selectionChanged.emit(selected_);
    }
}

// --- Footer --------------------------------------------------------------------

TpLayerPaneFooterLayout::TpLayerPaneFooterLayout(const ktString::CString& name, int width,
                                                 int height, int orientation)
    : WindowLayout(name, orientation) {
    setSize(width, height);
    // All four states use the same picture, so the band looks the same whatever the pointer does.
    auto* rep =
        new TpPaneGenericItemRep(ktString::CString((name.asChar() + std::string("Rep")).c_str()));
    rep->setStateImageNames(u"LayerEditor_icon_bar.png", u"LayerEditor_icon_bar.png",
                            u"LayerEditor_icon_bar.png", u"LayerEditor_icon_bar.png");
    setRep(rep);
    // Splits the width into four equal cells with an 18-wide button centred in each. For a width
    // of 200 a cell is 50 and the gap (50 - 18) / 2 = 16, so 16 + 18 + 16 fills it. Integer
    // division may leave a few pixels over on the right.
    const int gap = (width / 4 - 18) / 2;
    auto* row1 = new ktUI::WindowLayout("containerOfrow1", Horizontal);
    row1->setSize(width, 18);
    row1->setMargins(0, 0, 0, 4);
    auto* row2 = new ktUI::WindowLayout("containerOfrow2", Horizontal);
    row2->setSize(width, 24);
    row2->setMargins(0, 4, 0, 8);
    append(row2);
    append(row1);

    blendControl_ = new TpLayerBlendControl("LayerPane.FooterBlend");
    blendControl_->setMargins((width - 148) / 2, 0, 0, 0);
    // This order fixes the positions: 1 Add, 2 Multiply, 3 Screen, 4 Normal. The command table in
    // onBlendSelected and the switch in visitUpdate must change along with it. Normal is added
    // last and so is the initial selection.
    blendControl_->addMode(blendModeName(2));
    blendControl_->addMode(blendModeName(1));
    blendControl_->addMode(blendModeName(3));
    blendControl_->addMode(blendModeName(0));
    ktRTB::connect(blendControl_->selectionChanged,
                   ktRTB::makeFunction<int, TpLayerPaneFooterLayout>(
                       this, &TpLayerPaneFooterLayout::onBlendSelected),
                   connections);
    row2->append(blendControl_);

    // The slot points at the member that will hold the created item, which onButton and
    // visitUpdate later compare or use.
    struct Button {
        const char* name;
        const char16_t* images[3];
        const char16_t* tip;
        TpPanImageItem** slot;
    } buttons[] = {
        {"LayerPane.FooterAddLayer",
         {u"layer_control_addbutton.png", u"layer_control_addbutton_over.png",
          u"layer_control_addbutton_down.png"},
         u"Add Layer (Ctrl+L)",
         &addLayerButton_},
        {"LayerPane.FooterText",
         {u"layer_control_textbutton.png", u"layer_control_textbutton_over.png",
          u"layer_control_textbutton_down.png"},
         u"Add Text Layer",
         &textButton_},
        {"LayerPane.FooterImportImage",
         {u"layer_control_importbutton.png", u"layer_control_importbutton_over.png",
          u"layer_control_importbutton_down.png"},
         u"Add Image...",
         &importButton_},
        {"LayerPane.FooterClearLayer",
         {u"layer_control_clearbutton.png", u"layer_control_clearbutton_over.png",
          u"layer_control_clearbutton_down.png"},
         u"Clear (Del)",
         &clearButton_},
    };
    for (Button& b : buttons) {
        // The normal picture doubles as the disabled one, so a disabled button keeps its usual
        // look.
        TpPanImageItem* item =
            makeImageItem(b.name, 18, 18, b.images[0], b.images[1], b.images[2], b.images[0]);
        item->setMargins(gap, 0, gap, 0);
        item->setLabel(ktResourceManager::localized(b.tip));
        ktRTB::connect(
            item->pressed,
            ktRTB::makeFunction<TpPanLayoutItem*, ktUI::MouseEvent&, TpLayerPaneFooterLayout>(
                this, &TpLayerPaneFooterLayout::onButton),
            connections);
        row1->append(item);
        *b.slot = item;
    }
    update();
    // The band keeps its own height above what its two rows measure.
    setSize(width, height);
}

TpLayerPaneFooterLayout::~TpLayerPaneFooterLayout() = default;

void TpLayerPaneFooterLayout::onBlendSelected(int index) {
    // Indexed by the chooser's one-based position, so entry 0 is filler: position 1, Add, sends
    // 614 and position 4, Normal, sends 613. The range check keeps the lookup inside the table.
    static const int32_t commands[5] = {0, 614, 615, 616, 613};
    if (index < 1 || index > 4)
        return;
    getLayerPaneController()->setBlendOperation(commands[index]);
}

void TpLayerPaneFooterLayout::onButton(TpPanLayoutItem* item, ktUI::MouseEvent& event) {
    if (!event.isInitialPress())
        return;
    TpLayerPaneController* controller = getLayerPaneController();
    if (item == addLayerButton_)
        controller->addLayer();
    else if (item == textButton_)
        controller->addTextLayerCommand();
    else if (item == importButton_)
        controller->importImageCommand();
    else if (item == clearButton_)
        controller->clearCommand();
}

// Pulls the controller's state into the footer, and does nothing while no controller exists. An
// unrecognised blend mode leaves the shown label as it is.
bool TpLayerPaneFooterLayout::visitUpdate(ktUI::WindowUpdateContext&) {
    TpLayerPaneController* controller = existingLayerPaneController();
    if (!controller)
        return false;
    switch (controller->currentBlendMode()) {
    case 0:
        blendControl_->select(4);
        break;
    case 2:
        blendControl_->select(1);
        break;
    case 1:
        blendControl_->select(2);
        break;
    case 3:
        blendControl_->select(3);
        break;
    default:
        break;
    }
    const int32_t current = controller->currentLayerIndex();
    // The index test comes first, so the layer queries run only for a positive index.
    const bool editable = current > 0 && !controller->isLayerHidden(current) &&
                          !controller->isLayerLocked(current) && !controller->isTextLayer(current);
    // Adding a layer or text stays available whatever the current layer is. When isDisabled()
    // equals editable the button is in the wrong state, for example disabled on an editable layer,
    // so setDisabled is called only on a real change.
    for (TpPanImageItem* button : {clearButton_, importButton_})
        if (button->isDisabled() == editable)
            button->setDisabled(!editable);
    return false;
}
