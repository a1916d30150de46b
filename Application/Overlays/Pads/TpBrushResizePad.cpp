#include "Application/Overlays/Pads/TpBrushResizePad.h"

#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/ktUserPreference.h"

namespace {

constexpr int kBrushResizeTool = 11;

TpBrushResizePad* gBrushPad = nullptr;

ktIntPoint& padPosition() {
    return userPreferencePoint(u"Brush Resize Pad Position", ktIntPoint{92, 32767});
}

bool& padVisible() {
    return userPreferenceBool(u"Brush Resize Pad Visible", true);
}

} // namespace

TpBrushResizePad& TpBrushResizePad::instance() {
    if (!gBrushPad)
        gBrushPad = new TpBrushResizePad();
    return *gBrushPad;
}

TpBrushResizePad* TpBrushResizePad::existing() {
    return gBrushPad;
}

void TpBrushResizePad::destroyInstance() {
    TpBrushResizePad* pad = gBrushPad;
    gBrushPad = nullptr;
    delete pad;
}

TpBrushResizePad::TpBrushResizePad() : TpPadView(TpViewPosition{padPosition().x, padPosition().y}) {
    (void)padVisible();
    addPreferenceResetHandler(this);
}

TpBrushResizePad::~TpBrushResizePad() {
    removePreferenceResetHandler(this);
}

void TpBrushResizePad::onPreferencesReset(int32_t mask) {
    if ((mask & 0x1) || (mask & 0x10)) {
        resetUserPreference(u"Brush Resize Pad Position");
        resetUserPreference(u"Brush Resize Pad Visible");
    }
}

void TpBrushResizePad::onPreferencesResetDone(int32_t mask) {
    if (!(mask & 0x1) && !(mask & 0x10))
        return;
    TpView::setPosition(TpViewPosition{padPosition().x, padPosition().y});
    state_ = padVisible() ? 1 : 0;
    setPosition(defaultPlacement());
    update();
}

void TpBrushResizePad::setPosition(const TpViewPosition& position) {
    padPosition() = ktIntPoint{position.x, position.y};
    TpPadView::setPosition(position);
}

void TpBrushResizePad::onShownChanged(bool shown) {
    padVisible() = shown;
    TpPadView::onShownChanged(shown);
}

std::vector<ktString::IString> TpBrushResizePad::padImageNames() {
    return {u"resize_brush_puck.png", u"resize_brush_puck_over.png"};
}

void TpBrushResizePad::onCenterPressed() {
    // The tool joins the tool manager's pen signals as it is lent, so the
    // press that goes on to the tools after the pads reaches it.
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    if (!tools.isTemporaryTool(kBrushResizeTool))
        tools.beginTemporaryTool(kBrushResizeTool);
}

void TpBrushResizePad::syncVisibility() {
    update();
    if (padVisible() != isShown())
        toggleShown();
}
