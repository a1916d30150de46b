/*
 * Keeps one on-screen pad whose position and visibility live in the user preferences. A press on
 * its centre lends the brush resize tool and fades the pad out; the release puts it back in its
 * resting state and fades it in. Both fades share one timer and one step, so starting a fade
 * replaces the one that is running.
 */
#include "Application/Overlays/Pads/TpBrushResizePad.h"

#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBrushResizeTool = 11;

TpBrushResizePad* gBrushPad = nullptr;

// Hands out a reference, so callers both read and store the preference through it.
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
    // Cleared before the delete, so existing() gives null while the destructor runs and a later
    // instance() makes a new pad.
    gBrushPad = nullptr;
    delete pad;
}

TpBrushResizePad::TpBrushResizePad()
    : TpPadView(TpViewPosition{padPosition().x, padPosition().y}),
      fadeTimer_(std::make_unique<ktTimer>(10, nullptr, true)) {
    (void)padVisible();
    addPreferenceResetHandler(this);
    ktRTB::connect(fadeTimer_->fired, ktRTB::makeFunction(this, &TpBrushResizePad::fadeTick),
                   connections_);
}

TpBrushResizePad::~TpBrushResizePad() {
    removePreferenceResetHandler(this);
    // The signal belongs to the timer, so it must be disconnected before the timer goes.
    fadeTimer_->fired.disconnectObject(this);
    fadeTimer_.reset();
}

void TpBrushResizePad::handlePenDown(const TpPenEvent& event) {
    TpPadView::handlePenDown(event);
    // A press on the centre lends the resize tool: the pad steps aside.
    if (handled_ && !hotkeyMode_ && pressRegion_ == kCentre && state_ == 3)
        startFade(-0.45f);
}

void TpBrushResizePad::handlePenUp(const TpPenEvent& event) {
    // Read before the base class handles the release, which may change the state.
    const bool pressed = !hotkeyMode_ && (state_ == 3 || state_ == 4);
    TpPadView::handlePenUp(event);
    if (pressed) {
        // Back to its resting state, fading in after a centre press.
        setVisible(true);
        handled_ = true;
        state_ = 1;
        update();
        startFade(0.5f);
    }
}

void TpBrushResizePad::startFade(float step) {
    // A step near zero would never bring the opacity to an end value, and the timer would run on.
    if (std::abs(step) < 0.001f)
        return;
    fadeTimer_->stop();
    fadeStep_ = step;
    fadeTimer_->start();
}

void TpBrushResizePad::fadeTick() {
    // From 1, a step of -0.45 gives 0.55, 0.10, then 0. The clamp yields exactly 0 or 1, which
    // makes the equality tests below reliable.
    const float next = std::clamp(opacity() + fadeStep_, 0.0f, 1.0f);
    setOpacity(next);
    if (next == 0.0f || next == 1.0f)
        fadeTimer_->stop();
}

bool TpBrushResizePad::isFading() const {
    return fadeTimer_->isRunning();
}

void TpBrushResizePad::dimForStep() {
    // Two calls take a full pad to nothing: 1 to 0.5, then 0.
    setOpacity(opacity() > 0.5f ? opacity() - 0.5f : 0.0f);
}

void TpBrushResizePad::restoreAfterAdjust() {
    (void)setEnabled(true);
    setOpacity(1.0f);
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
    // The qualified call passes by the override below and leaves the preference alone; the later
    // setPosition() does store the default placement.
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
    // A tool already on loan is not lent a second time.
    if (!tools.isTemporaryTool(kBrushResizeTool))
        tools.beginTemporaryTool(kBrushResizeTool);
}

void TpBrushResizePad::syncVisibility() {
    update();
    // Toggles only on a difference, since a toggle on equal values would part them.
    if (padVisible() != isShown())
        toggleShown();
}
