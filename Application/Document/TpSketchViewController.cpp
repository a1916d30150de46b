/*
 * Keeps the state around the canvas view: its size, repaint requests, cursor, tooltips, busy flag
 * and a few preferences. A new controller registers itself as the current one, and that is how
 * BusyScope and the static timer callback find it. A change of size is passed first to the layer
 * view, then to the hooks, the controller's own signal and the tool manager's signals. Tooltips
 * run through a small state machine with a single timer. The functions that would touch a real
 * window have bodies at the end that do nothing.
 */
#include "Application/Document/TpSketchViewController.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpCanvasPrivate.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/TpViewGeometry.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/Platform/Window/Messages.h"

namespace {

// The constructor sets this to the newest controller. The destructor clears it only when it still
// names the dying one, so an older controller that goes late leaves its successor registered.
TpSketchViewController* gCurrent = nullptr;

constexpr uint32_t kTooltipShowDelayMs = 1500;
constexpr uint32_t kTooltipHideDelayMs = 500;

// The English text is itself what the resource manager is asked for, so rewording a message means
// that the resource entries have to follow.
ktString::IString localizedText(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(ktString::IString(text));
}

} // namespace

// ---------------------------------------------------------------------------

TpSketchViewController::BusyScope::BusyScope() {
    if (TpSketchViewController* controller = current()) {
        // Keeping the earlier state lets scopes nest: an inner scope remembers true and puts true
        // back, so only the end of the outermost one turns the flag off and makes setBusy refresh
        // the panes.
        previous_ = controller->setBusy(true);
        active_ = true;
    }
}

TpSketchViewController::BusyScope::~BusyScope() {
    // The controller may have gone meanwhile (the window closed).
    if (active_ && current())
        current()->setBusy(previous_);
}

// ---------------------------------------------------------------------------

TpSketchViewController::TpSketchViewController()
    : showBrushCursor_(&userPreferenceInt(u"Show Brush Cursor", 1)),
      useScrollBar_(&userPreferenceBool(u"UseScrollBar", false)),
      autoCollapse_(&userPreferenceBool(u"AutoCollapse", false)),
      prefStartPage_(&userPreferenceInt(u"PrefStartPage", 0)),
      isFullScreen_(&userPreferenceBool(u"IsFullScreen", false)),
      isNub_(&userPreferenceBool(u"IsNub", false)),
      displayLayerThumbnail_(&userPreferenceBool(u"Display Layer Thumbnail", true)),
      displayLayerTextName_(&userPreferenceBool(u"Display Layer Text Name", true)),
      initialBrushId_(&userPreferenceInt(u"InitialBrushID", 0)),
      initialNuvexId_(&userPreferenceInt(u"InitialNuvexID", 0)),
      initialNuvexGroupId_(&userPreferenceInt(u"InitialNuvexGroupID", 0)) {
    gCurrent = this;
    // A redraw box the tools kept belongs to the view before this one.
    TpTool::forgetPreviousRedrawBox();
    // The result is dropped; the call ensures that the tool manager exists from here on.
    TpSketchToolManager::instance();
}

TpSketchViewController::~TpSketchViewController() {
    // The hook runs first, while the members are whole and the controller is still registered, so
    // that others can let go of it.
    if (canvasHooks().viewControllerGoing)
        canvasHooks().viewControllerGoing(this);
    stopTooltipTimer();
    // When a newer controller has taken over, the redraw box may already be its own and must be
    // left alone.
    if (gCurrent == this) {
        gCurrent = nullptr;
        TpTool::forgetPreviousRedrawBox();
    }
}

TpSketchViewController* TpSketchViewController::current() {
    return gCurrent;
}

TpSketchToolManager& TpSketchViewController::toolManager() const {
    return TpSketchToolManager::instance();
}

TpLayerStackView* TpSketchViewController::layerStackView() const {
    // A view set explicitly wins. Otherwise it is looked up afresh on each call through the paint
    // manager, which needs a current stack; the result can be null, so callers test it.
    if (view_)
        return view_;
    PaintManager* manager = canvasPaintManager();
    if (!manager || !manager->getCurrentStack())
        return nullptr;
    return TpLayerStackView::fromHostView(manager->getStackViewId(-2));
}

TpLSVBase* TpSketchViewController::canvasView() const {
    return layerStackView();
}

void TpSketchViewController::setLayerStackView(TpLayerStackView* view) {
    view_ = view;
    // Gives the new view the controller's size at once instead of waiting for the next resize.
    followViewSize();
}

void TpSketchViewController::followViewSize() {
    // A view without a window is as large as the controller says.
    TpLayerStackView* view = layerStackView();
    if (view && !view->window())
        view->setMemorySize(viewWidth_, viewHeight_);
}

// ---------------------------------------------------------------------------
// Sizes

void TpSketchViewController::setViewSize(int32_t width, int32_t height) {
    // Compared before the members are overwritten. followViewSize runs even when the size is the
    // same, because the view found through the paint manager may be a different one by now.
    const bool changed = width != viewWidth_ || height != viewHeight_;
    viewWidth_ = width;
    viewHeight_ = height;
    followViewSize();
    if (!changed)
        return;
    const float scale = displayScale();
    if (scale != lastDisplayScale_) {
        // Stored before the signals go out, so a listener that sets the size again does not set
        // off the same two signals a second time.
        lastDisplayScale_ = scale;
        displayChanged.emit();
        scaleChanged.emit();
    }
    if (canvasHooks().viewResized)
        canvasHooks().viewResized(width, height);
    if (scrollBarsVisible_)
        updateScrollBars();
    resized.emit();
    // The controller's own signal above goes out regardless; only those of the tool manager depend
    // on emitsSignals.
    if (emitsSignals()) {
        toolManager().viewResized.emit();
        toolManager().canvasChanged.emit();
    }
}

int32_t TpSketchViewController::logicalWidth() const {
    // The cast cuts the fraction off: a width of 1001 at a scale of 2 would give 500.
    return int32_t(float(viewWidth_) / displayScale());
}

int32_t TpSketchViewController::logicalHeight() const {
    return int32_t(float(viewHeight_) / displayScale());
}

void TpSketchViewController::viewSize(int32_t& width, int32_t& height) const {
    width = viewWidth_;
    height = viewHeight_;
}

void TpSketchViewController::viewRect(int32_t& x, int32_t& y, int32_t& width,
                                      int32_t& height) const {
    x = y = width = height = 0;
}

float TpSketchViewController::displayScale() const {
    // The backing store has the view's own width.
    return TpViewGeometry::displayScale(viewWidth_, viewWidth_);
}

// ---------------------------------------------------------------------------
// Holds and repaints

bool TpSketchViewController::holdDisplay(bool hold) {
    // The earlier state is returned so that a caller can put it back and holds can nest. Ending a
    // hold repaints nothing by itself; a caller that needs the picture brought up to date has to
    // ask for it.
    const bool previous = held_;
    held_ = hold;
    return previous;
}

void TpSketchViewController::redraw() {
    // Requests made during a hold are dropped, not queued. repaint() goes through in spite of a
    // hold. Both add to repaints_, even when there is no view to invalidate.
    if (held_)
        return;
    ++repaints_;
    if (TpLayerStackView* view = layerStackView())
        view->invalidateAll(true);
}

void TpSketchViewController::repaint() {
    ++repaints_;
    if (TpLayerStackView* view = layerStackView())
        view->invalidateAll(true);
}

void TpSketchViewController::invalidateViewBox(const ImageBox& box) {
    // Takes no notice of a hold and does not add to repaints_.
    if (TpLayerStackView* view = layerStackView())
        view->invalidateBox(box, false);
}

// ---------------------------------------------------------------------------
// Cursor

void TpSketchViewController::setCursor(int32_t kind) {
    cursorKind_ = kind;
    // The file depends on the kind, the brush cursor preference and whether ink input is active.
    // The last two are read now, so a change in either shows only after the next call.
    const bool ink = canvasHooks().isInkInputActive && canvasHooks().isInkInputActive();
    showCursor(TpCanvasCursor::fileOf(kind, *showBrushCursor_, ink));
}

// ---------------------------------------------------------------------------
// Tooltips: one show timer or one hide timer at a time, on the thread's
// timers (so a virtual clock drives them in tests).

void TpSketchViewController::onTooltipTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // A thread timer carries no object pointer, so the tick goes to whichever controller is
    // current, and tooltipTimerFired checks the id to see whether it is meant for it.
    if (gCurrent)
        gCurrent->tooltipTimerFired(id);
}

void TpSketchViewController::stopTooltipTimer() {
    if (tooltipTimer_)
        KillTimer(nullptr, tooltipTimer_);
    // 0 means that no timer is running. SetTimer also returns 0 when it fails, so a failed start
    // reads the same way.
    tooltipTimer_ = 0;
}

void TpSketchViewController::startTooltipTimer(uint32_t delayMs, bool show) {
    stopTooltipTimer();
    // Without a window SetTimer ignores the id passed in and returns a new one, which has to be
    // kept for KillTimer and for recognising the tick.
    tooltipTimer_ = SetTimer(nullptr, 0, delayMs, &TpSketchViewController::onTooltipTimer);
    tooltipTimerShows_ = show;
}

void TpSketchViewController::tooltipTimerFired(uintptr_t id) {
    // A tick already queued when its timer was killed can still arrive. Its id no longer matches,
    // so it is ignored.
    if (id != tooltipTimer_)
        return;
    const bool show = tooltipTimerShows_;
    // Windows timers repeat until killed, so this one is stopped at its first tick. The direction
    // was read beforehand, and the state is settled before presentTooltip runs.
    stopTooltipTimer();
    if (show) {
        tooltipShown_ = true;
        presentTooltip(&tooltipText_);
    } else {
        tooltipShown_ = false;
        // Forgetting the text lets the same tooltip come back later.
        tooltipText_ = ktString::IString();
        presentTooltip(nullptr);
    }
}

void TpSketchViewController::showTooltip(const ktString::IString& text) {
    // Asking again for the same text leaves the timer alone, so repeated calls cannot keep pushing
    // the delay back.
    if (text == tooltipText_)
        return;
    tooltipText_ = text;
    // The delay is not restarted: with text A at 0 ms and text B at 1000 ms, B appears at 1500 ms.
    if (tooltipTimer_ && tooltipTimerShows_)
        return; // the running show timer will show the new text
    // A hide timer runs only while a tooltip is up, so the hide is called off and the new text
    // replaces the old one without a delay.
    if (tooltipTimer_ && !tooltipTimerShows_) {
        stopTooltipTimer();
        tooltipShown_ = true;
        presentTooltip(&tooltipText_);
        return;
    }
    if (tooltipShown_) {
        presentTooltip(&tooltipText_);
        return;
    }
    // Nothing is shown and nothing is pending, so the full delay applies.
    startTooltipTimer(kTooltipShowDelayMs, true);
}

void TpSketchViewController::hideTooltip(bool immediate) {
    if (immediate) {
        stopTooltipTimer();
        // A tooltip that was still waiting for its timer was never presented, so there is nothing
        // to take down.
        if (tooltipShown_)
            presentTooltip(nullptr);
        tooltipShown_ = false;
        tooltipText_ = ktString::IString();
        return;
    }
    if (tooltipTimer_ && !tooltipTimerShows_)
        return; // a hide is already on its way
    // The tooltip has not appeared yet, so it is just cancelled and no hide timer follows. The
    // text is cleared because showTooltip would otherwise take the next request for it as a
    // repeat.
    if (tooltipTimer_ && tooltipTimerShows_) {
        stopTooltipTimer();
        tooltipText_ = ktString::IString();
    }
    // The text stays until the timer fires; a different text asked for within these 500 ms takes
    // the tooltip over.
    if (tooltipShown_)
        startTooltipTimer(kTooltipHideDelayMs, false);
}

// ---------------------------------------------------------------------------
// Busy state

bool TpSketchViewController::setBusy(bool busy) {
    const bool previous = busy_;
    busy_ = busy;
    // Only the step from busy to idle refreshes the panes, so clearing the flag twice refreshes
    // them once. busy_ is already false by then, and the refresh finds the program idle.
    if (previous && !busy && canvasHooks().refreshPanes)
        canvasHooks().refreshPanes();
    return previous;
}

// ---------------------------------------------------------------------------
// Symmetry, lagoon, preferences

void TpSketchViewController::toggleSymmetryX() {
    // Changes the switch and nothing else: no edits are committed and the symmetry tool is not
    // refreshed, unlike in TpSketchMenuCommands::toggleSymmetry.
    symmetryMirrorX = !symmetryMirrorX;
}

void TpSketchViewController::toggleSymmetryY() {
    symmetryMirrorY = !symmetryMirrorY;
}

bool TpSketchViewController::isSymmetryXOn() {
    return symmetryMirrorX;
}

bool TpSketchViewController::isSymmetryYOn() {
    return symmetryMirrorY;
}

// Not a plain getter: pure white is replaced by opaque black, and the replacement is stored. For
// other colours alpha is forced to 1 in the returned copy only. A stored (1, 1, 1, 0.5) becomes
// (0, 0, 0, 1) for good, while (0.9, 1, 1, 0.5) is returned with alpha 1 and stays stored with
// 0.5.
ktColor TpSketchViewController::lagoonColor() {
    ktColor colour = lagoonColor_;
    colour.alpha = 1.0f;
    if (colour.red == 1.0f && colour.green == 1.0f && colour.blue == 1.0f) {
        colour = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
        lagoonColor_ = colour;
    }
    return colour;
}

void TpSketchViewController::setLagoonLayout(bool isNub, bool isFullScreen, bool isLeftHanded) {
    // Each hook is optional, and an empty one skips only its own step. The calls run in the order
    // full screen, handedness, nub, which is not the order of the parameters.
    const TpCanvasHooks& hooks = canvasHooks();
    if (hooks.setFullScreen)
        hooks.setFullScreen(isFullScreen);
    if (hooks.setLagoonLeftHanded)
        hooks.setLagoonLeftHanded(isLeftHanded);
    if (hooks.setLagoonNub)
        hooks.setLagoonNub(isNub);
}

// Writes through the pointers taken in the constructor, so the preference values themselves
// change.
void TpSketchViewController::setNuvexSelection(int32_t index, int32_t viewId) {
    *initialNuvexId_ = index;
    *initialNuvexGroupId_ = viewId;
}

// ---------------------------------------------------------------------------
// Warnings of the brush

void TpSketchViewController::warnLockedTransparency() {
    // OK is the only button, so there is no answer to look at; the same holds for the two warnings
    // below.
    showMessageBox(
        localizedText(
            u"The Transparency of the active layer is locked. Unlock it's transparency or "
            u"select another brush."),
        localizedText(
            u"Erasers work by affecting the transparency of the current layer.\nErasing on "
            u"a layer while it's transparency is locked would leave the image unchanged, "
            u"therefore an eraser would have no visible effect."),
        ktMessageBox::IconWarning, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
        ktString::IString());
}

void TpSketchViewController::warnWhiteMarker() {
    showMessageBox(
        localizedText(
            u"A white marker or felt tip pen is invisible. Select another brush or another "
            u"color."),
        localizedText(
            u"Markers and felt tip pens work by blending the current canvas color with the "
            u"pen color.\nBlending any color in this manner with white leaves the original "
            u"color\nunchanged, therefore a white marker or felt tip pen will have no "
            u"visible effect."),
        ktMessageBox::IconWarning, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
        ktString::IString());
}

void TpSketchViewController::warnEmptyLayerForBlur() {
    showMessageBox(localizedText(u"Blur / Sharpen: Layer is empty."),
                   localizedText(u"There is no image to Blur or Sharpen.\n"),
                   ktMessageBox::IconWarning, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
                   ktString::IString());
}

// ---------------------------------------------------------------------------
// Signals

// The window's title shows the zoom, also while busy (a threaded open
// places the view while the program is busy).
void TpSketchViewController::tellWindowOfView() {
    if (TpSketchWindowController* window = TpSketchWindowController::current())
        if (window->viewController() == this)
            window->viewChanged();
}

void TpSketchViewController::notifyViewChanged() {
    tellWindowOfView();
    // The window has been told in either case; the tool manager's signal also needs emitsSignals
    // and a connected listener.
    if (emitsSignals() && toolManager().viewChanged.isConnected())
        toolManager().viewChanged.emit();
}

// ---------------------------------------------------------------------------
// What a window adds; without one the view is its client area at the
// screen's origin.

void TpSketchViewController::clientToScreen(int32_t&, int32_t&) const {}

void TpSketchViewController::screenToClient(int32_t&, int32_t&) const {}

bool TpSketchViewController::pointerClientPosition(int32_t&, int32_t&) const {
    // Tells the caller that no pointer position is known; the two arguments are left untouched.
    return false;
}

void TpSketchViewController::showCursor(const char16_t*) {}

void TpSketchViewController::presentTooltip(const ktString::IString*) {}

void TpSketchViewController::showScrollBars(bool) {}

void TpSketchViewController::setScrollBar(bool, float, float) {}

bool TpSketchViewController::canRotate() const {
    // An empty hook counts as no, so the canvas cannot be rotated until the hook is filled.
    return canvasHooks().canRotateCanvas && canvasHooks().canRotateCanvas();
}
