/*
 * Dresses a scroll bar in named pictures and picks the picture scale while it updates. The look is
 * set in applyLook, which chooses a vertical or horizontal table for each part, copies its names
 * into strings and hands them to that part's setter. The setters all end in setItemImageNames,
 * which reuses or creates the part's look and stores the names there. The scale is separate:
 * visitUpdate sets it on the shared resource manager around the base class's update.
 */
#include "Application/Panes/TpPaneScrollBar.h"

#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIWindow.h"

namespace {

/// The names of one part of the bar, in state order.
struct PartNames {
    // The order is fixed: normal, over, pressed, disabled. The entries are passed on by position,
    // so a swapped pair would show the wrong picture for a state.
    const char16_t* names[4];
};

// Fills all four entries of out, which must have room for them; whatever it held before is
// replaced.
void toNames(const PartNames& part, ktString::IString out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = ktString::IString(part.names[i]);
}

// Only the pressed state has a picture of its own; over and disabled repeat the normal one. The
// same table serves the bar's background and its track.
const PartNames kVerticalBackground = {{u"scrollbar_v_bkg.png", u"scrollbar_v_bkg.png",
                                        u"scrollbar_v_bkg_pressed.png", u"scrollbar_v_bkg.png"}};
const PartNames kHorizontalBackground = {{u"scrollbar_h_bkg.png", u"scrollbar_h_bkg.png",
                                          u"scrollbar_h_bkg_pressed.png", u"scrollbar_h_bkg.png"}};
const PartNames kUpArrow = {{u"scrollbar_up.png", u"scrollbar_up_over.png",
                             u"scrollbar_up_pressed.png", u"scrollbar_up_disabled.png"}};
const PartNames kLeftArrow = {{u"scrollbar_left.png", u"scrollbar_left_over.png",
                               u"scrollbar_left_pressed.png", u"scrollbar_left_disabled.png"}};
const PartNames kDownArrow = {{u"scrollbar_down.png", u"scrollbar_down_over.png",
                               u"scrollbar_down_pressed.png", u"scrollbar_down_disabled.png"}};
const PartNames kRightArrow = {{u"scrollbar_right.png", u"scrollbar_right_over.png",
                                u"scrollbar_right_pressed.png", u"scrollbar_right_disabled.png"}};
// The thumb's caps and middles have no disabled picture, so their fourth entry repeats the normal
// one. The arrows do have one.
const PartNames kTopCap = {{u"scrollbar_vdrg_top.png", u"scrollbar_vdrg_top_over.png",
                            u"scrollbar_vdrg_top_pressed.png", u"scrollbar_vdrg_top.png"}};
const PartNames kLeftCap = {{u"scrollbar_hdrg_left.png", u"scrollbar_hdrg_left_over.png",
                             u"scrollbar_hdrg_left_pressed.png", u"scrollbar_hdrg_left.png"}};
const PartNames kVerticalMiddle = {{u"scrollbar_vdrg_mid.png", u"scrollbar_vdrg_mid_over.png",
                                    u"scrollbar_vdrg_mid_pressed.png", u"scrollbar_vdrg_mid.png"}};
const PartNames kHorizontalMiddle = {{u"scrollbar_hdrg_mid.png", u"scrollbar_hdrg_mid_over.png",
                                      u"scrollbar_hdrg_mid_pressed.png",
                                      u"scrollbar_hdrg_mid.png"}};
const PartNames kBottomCap = {{u"scrollbar_vdrg_btm.png", u"scrollbar_vdrg_btm_over.png",
                               u"scrollbar_vdrg_btm_pressed.png", u"scrollbar_vdrg_btm.png"}};
const PartNames kRightCap = {{u"scrollbar_hdrg_right.png", u"scrollbar_hdrg_right_over.png",
                              u"scrollbar_hdrg_right_pressed.png", u"scrollbar_hdrg_right.png"}};

} // namespace

// Safe to call again for the same item: the second call finds the look made by the first and only
// replaces its names. A null item is skipped.
void setItemImageNames(ktUI::WindowLayoutItem* item, const ktString::IString names[4], bool tiled) {
    if (!item)
        return;
    // The cast also gives null when the item has no look at all, so that case and a look of
    // another type both lead to a new one.
    auto* rep = dynamic_cast<TpPaneGenericItemRep*>(item->rep());
    if (!rep) {
        kt::RefPtr<TpPaneGenericItemRep> made(new TpPaneGenericItemRep(item->name() + "Rep"));
        if (tiled)
            made->setImageMode(ktUI::GenericLayoutItemRep::Tile);
        item->setRep(made.get());
        // The local reference ends with this block, so using rep below relies on the item keeping
        // the look it was just given.
        rep = made.get();
    }
    rep->setStateImageNames(names[0], names[1], names[2], names[3]);
}

TpPaneScrollBar::TpPaneScrollBar(ktUI::Window* host, const ktString::CString& name, int orientation)
    : ktUI::ScrollBar(host, name, orientation), host_(host), orientation_(orientation) {}

TpPaneScrollBar::~TpPaneScrollBar() = default;

// The scale mode belongs to the shared resource manager, not to this bar, so it is changed only
// for the length of the base update and then put back. A return added in between would leave the
// bar's mode in force for whoever loads pictures next.
bool TpPaneScrollBar::visitUpdate(ktUI::WindowUpdateContext& context) {
    ktResourceManager* resources = ktResourceManager::instance();
    const int previous = resources->imageScaleMode();
    // The tolerance absorbs rounding in the factor: 2.0005 counts as doubled and gives mode 1,
    // while 1.5, or a bar without a host, gives mode 0.
    const bool doubled = host_ && ktUI::isNearlyEqual(host_->scaleFactor(), 2.0, 0.001);
    resources->setImageScaleMode(doubled ? 1 : 0);
    const bool answer = ktUI::ScrollBar::visitUpdate(context);
    resources->setImageScaleMode(previous);
    return answer;
}

void TpPaneScrollBar::setBackgroundImageNames(const ktString::IString names[4]) {
    // The bar is a layout item too, so its background is the look of the bar itself.
    setItemImageNames(this, names, true);
}

void TpPaneScrollBar::setHomeImageNames(const ktString::IString names[4]) {
    setItemImageNames(homeArrow(), names, false);
}

void TpPaneScrollBar::setEndImageNames(const ktString::IString names[4]) {
    setItemImageNames(endArrow(), names, false);
}

void TpPaneScrollBar::setTrackImageNames(const ktString::IString names[4]) {
    setItemImageNames(track(), names, true);
}

void TpPaneScrollBar::setThumbBeginImageNames(const ktString::IString names[4]) {
    setItemImageNames(thumbBegin(), names, false);
}

void TpPaneScrollBar::setThumbMiddleImageNames(const ktString::IString names[4]) {
    setItemImageNames(thumbMiddle(), names, true);
}

void TpPaneScrollBar::setThumbEndImageNames(const ktString::IString names[4]) {
    setItemImageNames(thumbEnd(), names, false);
}

void TpPaneScrollBar::applyLook() {
    // Any orientation other than 1 gets the horizontal pictures.
    const bool vertical = orientation_ == 1;
    // One array serves all the parts in turn, so each setter has to run before the next toNames
    // overwrites the names.
    ktString::IString names[4];
    toNames(vertical ? kVerticalBackground : kHorizontalBackground, names);
    setBackgroundImageNames(names);
    toNames(vertical ? kUpArrow : kLeftArrow, names);
    setHomeImageNames(names);
    toNames(vertical ? kVerticalBackground : kHorizontalBackground, names);
    setTrackImageNames(names);
    toNames(vertical ? kDownArrow : kRightArrow, names);
    setEndImageNames(names);
    toNames(vertical ? kTopCap : kLeftCap, names);
    setThumbBeginImageNames(names);
    toNames(vertical ? kVerticalMiddle : kHorizontalMiddle, names);
    setThumbMiddleImageNames(names);
    toNames(vertical ? kBottomCap : kRightCap, names);
    setThumbEndImageNames(names);
}
