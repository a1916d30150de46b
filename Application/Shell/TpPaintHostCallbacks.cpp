// The application's side of the paint core's host table: timers on the
// platform's thread timers, the machine's figures, the views of the layer
// stacks, the notices after edits and the geometry library's curve
// services.
#include "Application/Shell/TpPaintHostCallbacks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpPaintCoreView.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSSystemInfo.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Messages.h"

TpPaintCoreView::~TpPaintCoreView() = default;

namespace {

PaintHostCallbacks applicationTable;
int32_t spare17Calls = 0;

// The cast is unchecked, so a handle must be the address of a TpPaintCoreView.
TpPaintCoreView* viewOf(PaintHostView view) {
    return static_cast<TpPaintCoreView*>(view);
}

// ---------------------------------------------------------------------------
// Timers: 256 slots over the platform's thread timers. A slot is free while
// its callback is null; the timer's identifier finds its slot through the
// host-timer map.

struct TimerSlot {
    UINT_PTR id = 0;
    // Null marks the slot free, which is why startTimer refuses a null callback.
    PaintHostTimerCallback callback = nullptr;
    void* context = nullptr;
};

TimerSlot timerSlots[kPaintHostTimerSlots];
// A hint for startTimer; the slot may have been taken again since, so its callback is tested
// before use.
int32_t lastFreedSlot = 0;

// Runs when the message loop dispatches a timer message. An identifier with no slot, or with a
// cleared one, is ignored, because a tick already queued when stopTimer runs can still arrive
// afterwards.
void timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto* slot = static_cast<TimerSlot*>(ktTimer::findHostTimer(id));
    if (!slot || !slot->callback)
        return;
    // The callback may stop its own timer, which clears the slot.
    const PaintHostTimerCallback callback = slot->callback;
    // The context is copied along with the callback because stopTimer resets the whole slot, and a
    // timer started inside the callback may reuse it at once.
    void* context = slot->context;
    callback(context);
}

// Takes the last freed slot if it is still free, otherwise the first free one, and answers its
// index plus one. Slot 0 gives number 1, so valid numbers start at 1; -1 reports a null callback,
// a full table or a timer the platform refused.
int32_t startTimer(int32_t delayMs, PaintHostTimerCallback callback, void* context) {
    if (!callback)
        return -1;
    int32_t index = -1;
    if (!timerSlots[lastFreedSlot].callback)
        index = lastFreedSlot;
    else
        for (int32_t i = 0; i < kPaintHostTimerSlots && index < 0; ++i)
            if (!timerSlots[i].callback)
                index = i;
    if (index < 0)
        return -1;
    TimerSlot& slot = timerSlots[index];
    // A negative delay becomes 0; cast directly, -5 would turn into 4294967291 ms. The returned
    // identifier, rather than the 1 passed in, is what stopTimer needs later.
    const UINT_PTR id =
        SetTimer(nullptr, 1, delayMs < 0 ? 0u : static_cast<UINT>(delayMs), &timerProc);
    if (id == 0)
        return -1; // refused by the platform: the slot stays free
    slot.id = id;
    slot.callback = callback;
    slot.context = context;
    ktTimer::registerHostTimer(id, &slot);
    return index + 1;
}

// Tolerates numbers that name no running timer: 0, the -1 of a failed start and a timer already
// stopped all fall out at the range or id test. A stopped number can be given out again by the
// next start, so a caller must forget it after stopping.
void stopTimer(int32_t number) {
    const int32_t index = number - 1;
    if (index < 0 || index >= kPaintHostTimerSlots || timerSlots[index].id == 0)
        return;
    TimerSlot& slot = timerSlots[index];
    // The map entry and the platform timer are both found by slot.id, so they go before the slot
    // is cleared.
    ktTimer::unregisterHostTimer(slot.id);
    KillTimer(nullptr, slot.id);
    slot = TimerSlot();
    lastFreedSlot = index;
}

void setTimerAmbient(int32_t number) {
    const int32_t index = number - 1;
    if (index < 0 || index >= kPaintHostTimerSlots || timerSlots[index].id == 0)
        return;
    platSetTimerAmbient(nullptr, timerSlots[index].id, true);
}

// ---------------------------------------------------------------------------
// Display images and machine figures

uint32_t defaultBackgroundColor() {
    return 0xFFFFFFFFu; // opaque white
}

void getDisplayOffsetAndScale(ilImage*, int32_t* x, int32_t* y, float* scaleX, float* scaleY) {
    *x = *y = 0;
    *scaleX = *scaleY = 1.0f;
}

void getDisplayImageSize(ilImage* display, int32_t* width, int32_t* height) {
    // Without a display the answer is a fixed 2024 by 2024, so the caller still gets a non-zero
    // size.
    if (!display) {
        *width = *height = 2024;
        return;
    }
    *width = display->getWidth();
    *height = display->getHeight();
}

bool displayHasHostBackground(ilImage*) {
    return false;
}

void* getDisplayPixels(ilImage* display) {
    if (!display)
        return nullptr;
    display->validate();
    // Only an in-memory image has a buffer to hand out; another kind answers null, so callers must
    // test the result.
    auto* memory = dynamic_cast<ilMemoryImg*>(display);
    return memory ? memory->getBuffer() : nullptr;
}

uint64_t getTotalMemory() {
    // Widening to 64 bits comes first: 4194304 times 1024 is 4294967296, one more than 32 bits can
    // hold.
    return uint64_t(ktOS::systemInfo().totalMemory()) * 1024u;
}

uint64_t getAvailableMemory() {
    const uint64_t bytes = uint64_t(ktOS::systemInfo().availableMemory()) * 1024u;
    // Capped at 2147483647, the largest signed 32-bit value, so 4 GiB available is reported as
    // just under 2 GiB. The total above has no such cap.
    return bytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : bytes;
}

void getScreenSize(int32_t* width, int32_t* height) {
    // The platform has no display device context to ask: the size the
    // paint core plans its screen buffer for.
    *width = 1920;
    *height = 1280;
}

// ---------------------------------------------------------------------------
// Views

void redrawViewNow(PaintHostView view) {
    // The view entries accept a null handle, because createLayerStackView can answer null;
    // commands then do nothing and queries answer false or null.
    if (view)
        viewOf(view)->redrawNow();
}

void updateViewDisplay(PaintHostView view, bool flag) {
    if (view)
        viewOf(view)->updateDisplay(flag);
}

void updateViewDisplayPlain(PaintHostView view) {
    updateViewDisplay(view, false);
}

void requestViewRedraw(PaintHostView view, int32_t delayMs) {
    if (view)
        viewOf(view)->requestRedraw(delayMs);
}

void cancelViewRedraw(PaintHostView view) {
    if (view)
        viewOf(view)->cancelRedraw();
}

bool viewCanRedraw(PaintHostView view) {
    return view && viewOf(view)->canRedraw();
}

ViewerParms* getViewerParms(PaintHostView view) {
    return view ? viewOf(view)->viewerParms() : nullptr;
}

// Answers null until the factory hook is set.
PaintHostView createLayerStackView(int32_t stackHandle, ViewerParms* parms) {
    auto factory = paintHostHooks().createLayerStackView;
    return factory ? factory(stackHandle, parms) : nullptr;
}

void retainView(PaintHostView view) {
    if (view)
        viewOf(view)->retain();
}

void releaseView(PaintHostView view) {
    // The view may delete itself here, so the handle must not be used again unless another
    // reference is held.
    if (view)
        viewOf(view)->release();
}

void setViewerParms(PaintHostView view, ViewerParms* parms) {
    if (view)
        viewOf(view)->setViewerParms(parms);
}

ilImage* getViewDisplay(PaintHostView view) {
    return view ? viewOf(view)->displayImage() : nullptr;
}

// Compares through the current stack's view, so the answer is false while there is no current
// stack or that stack has no view.
bool isCurrentStack(int32_t stackHandle) {
    LayerStack* current = thePaintManager().getCurrentStack();
    return current && current->viewId && viewOf(current->viewId)->stackHandle() == stackHandle;
}

// ---------------------------------------------------------------------------
// Notices and small answers

int32_t getDebugLevel() {
    return 0;
}

// Only beeps: the five arguments are dropped, no text appears and the answer is always true.
bool reportMessage(int32_t, int32_t, int32_t, const char*, const char*) {
    MessageBeep(MB_ICONWARNING);
    return true;
}

void getDisplayTransform(ilImage*, float* s0, float* s1, float* s2, float* s3, int32_t* o0,
                         int32_t* o1, int32_t* o2, int32_t* o3) {
    *s0 = *s1 = *s2 = *s3 = 1.0f;
    *o0 = *o1 = *o2 = *o3 = 0;
}

void stackChangedForTools() {
    if (paintHostHooks().ensureToolManager)
        paintHostHooks().ensureToolManager();
}

// A null manager skips the proxy test and goes straight to refreshing. The palette and the pane
// are tested independently, so one call can refresh both.
void layersChanged(PaintManager* manager) {
    if (manager) {
        LayerStack* current = manager->getCurrentStack();
        // A transform in progress keeps its proxy; only a dab preview or a
        // proxy on its way out refresh the panes.
        if (current && current->isInProxy() && !manager->isProxyExitPending() &&
            !manager->isPreviewingDab())
            return;
    }
    const TpPaintHostHooks& hooks = paintHostHooks();
    if (TpModelessDialogManager::isPaletteUIEnabled() && hooks.refreshLayersEditor)
        hooks.refreshLayersEditor();
    if (TpModelessDialogManager::isPaneUIEnabled() && hooks.refreshLayerPane)
        hooks.refreshLayerPane();
}

// The caller owns the returned buffer and releases it with free, as the failure path here does.
// Null means that no name could be made or that it was too long.
char* makeTempFileName() {
    char* name = ktOS::makeTempFilenameA(ktString::IString(), u"OXR");
    if (!name)
        return nullptr;
    // Callers keep names in 260-byte buffers.
    if (std::strlen(name) > 259) {
        // A name of 259 characters plus its terminator fills 260 bytes exactly. A longer one is
        // dropped together with its file and buffer, as the caller gets no name to clean up by.
        std::remove(name);
        std::free(name);
        return nullptr;
    }
    return name;
}

bool areViewUpdatesHeld(void*) {
    auto held = paintHostHooks().areViewUpdatesHeld;
    return held && held();
}

void fillApplicationTable(PaintHostCallbacks& t) {
    // Starting from a default table clears whatever an earlier install set and leaves an entry not
    // assigned below at its default.
    t = PaintHostCallbacks();
    t.defaultBackgroundColor = &defaultBackgroundColor;
    t.layerStackEdited = [] {};
    t.getDisplayOffsetAndScale = &getDisplayOffsetAndScale;
    t.getDisplayImageSize = &getDisplayImageSize;
    t.displayHasHostBackground = &displayHasHostBackground;
    t.getDisplayPixels = &getDisplayPixels;
    t.spare6 = [] { return true; };
    t.setTimerAmbient = &setTimerAmbient;
    t.startTimer = &startTimer;
    t.stopTimer = &stopTimer;
    t.getTotalMemory = &getTotalMemory;
    t.getAvailableMemory = &getAvailableMemory;
    t.getScreenSize = &getScreenSize;
    t.postponeDisplayUpdate = [] { return false; };
    t.redrawViewNow = &redrawViewNow;
    t.updateViewDisplay = &updateViewDisplay;
    t.updateViewDisplayPlain = &updateViewDisplayPlain;
    t.spare17 = [] { ++spare17Calls; };
    t.requestViewRedraw = &requestViewRedraw;
    t.cancelViewRedraw = &cancelViewRedraw;
    t.viewCanRedraw = &viewCanRedraw;
    t.getViewerParms = &getViewerParms;
    t.createLayerStackView = &createLayerStackView;
    t.retainView = &retainView;
    t.releaseView = &releaseView;
    t.setViewerParms = &setViewerParms;
    t.getViewDisplay = &getViewDisplay;
    t.isCurrentStack = &isCurrentStack;
    t.getDebugLevel = &getDebugLevel;
    t.spare29 = [] {};
    t.reportMessage = &reportMessage;
    t.spare31 = [] { return false; };
    t.setBusy = [](bool) {};
    t.getDisplayTransform = &getDisplayTransform;
    t.spare34 = [](void*, int32_t* x, int32_t* y) { *x = *y = 0; };
    t.setViewOption = [](ilImage*, bool) {};
    t.layerListChanged = [](bool) {};
    t.stackChangedForTools = &stackChangedForTools;
    t.displayContentChanged = [](ilImage*) {};
    t.layersChanged = &layersChanged;
    t.showErrorText = [](const char*) {};
    t.imageGeneratorNotice = [](void*) {};
    t.ag_free = [](void** object) -> void* { return ag_free(object); };
    t.ag_curve_ends_meet = &ag_curve_ends_meet;
    t.ag_curve_from_spline = &ag_curve_from_spline;
    t.ag_curve_length = &ag_curve_length;
    t.ag_eval_derivative = &ag_eval_derivative;
    t.ag_length_to = [](void* object, double* point, double* param, double* length) {
        return ag_length_to(object, point, param, length);
    };
    t.ag_curve_param_at_length = &ag_curve_param_at_length;
    t.getShapeOutlineCache = [](AG_CURVE*) -> void* { return nullptr; };
    t.ag_curve_copy = &ag_curve_copy;
    t.ag_spline_copy = &ag_spline_copy;
    t.ag_spline_length = &ag_spline_length;
    t.ag_spline_param_at_length = &ag_spline_param_at_length;
    // Reports no points, as null with a count of 0; the count pointer itself may be null.
    t.getShapeFillPoints = [](AG_CURVE*, ImageBox*, int32_t* count) -> ShapeEdge* {
        if (count)
            *count = 0;
        return nullptr;
    };
    t.getShapeStrokeItems = [](void*, int32_t* count) -> void* {
        if (count)
            *count = 0;
        return nullptr;
    };
    t.tileHook = [](void*, void*, void*, int32_t, int32_t, int32_t, int32_t) {};
    t.spare59 = [] {};
    t.spare60 = [] {};
    t.spare61 = [] {};
    t.spare62 = [] {};
    t.makeTempFileName = &makeTempFileName;
    t.areViewUpdatesHeld = &areViewUpdatesHeld;
}

} // namespace

// Made on first use and handed out by reference, so the code that fills the hooks and the entries
// above share one object. Those entries look hooks up at call time, so one set after
// installPaintHostCallbacks still takes effect.
TpPaintHostHooks& paintHostHooks() {
    static TpPaintHostHooks hooks;
    return hooks;
}

// Fills the application's table first, since the next step calls through it, then assigns it to
// the paint manager. The assignment copies the entries, so a later change to applicationTable
// needs another install to reach the manager.
void installPaintHostCallbacks() {
    fillApplicationTable(applicationTable);
    // Each install adds one to the count that paintHostSpare17Calls answers, on top of calls made
    // through the installed table.
    applicationTable.spare17();
    thePaintManager().hostCallbacks() = applicationTable;
}

const PaintHostCallbacks& applicationPaintHostCallbacks() {
    return applicationTable;
}

int32_t paintHostSpare17Calls() {
    return spare17Calls;
}
