// The paint manager's record, its start-up, the stack slots, the undo
// switch, the process-wide flags and limits and the idle timer.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/LassoSmoother.h"
#include "Components/PaintCore/Brushes/SmoothInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// The manager whose answers the paint chain's stamping queries give.
PaintManager* queriedManager = nullptr;

// The query functions take no manager argument, so they go through queriedManager. install sets it
// before the table goes in, and the destructor clears it after an empty table has replaced this
// one.
void queriedCanvasBounds(int* x, int* y, int* width, int* height) {
    queriedManager->getCanvasBounds(x, y, width, height, PaintManager::kCurrent);
}

void queriedStackOrigin(int* x, int* y) {
    queriedManager->getStackOrigin(x, y, PaintManager::kCurrent);
}

void queriedLayerOffset(int* x, int* y) {
    queriedManager->getLayerOffset(x, y, PaintManager::kCurrent, PaintManager::kCurrent);
}

bool queriedLimitX(float x, float y) {
    const float point[2] = {x, y};
    return queriedManager->isInConstraintBandX(point);
}

bool queriedLimitY(float x, float y) {
    const float point[2] = {x, y};
    return queriedManager->isInConstraintBandY(point);
}

// -1 until the first undo check, then 1 when undo is off for the process.
int undoDisabledByEnvironment = -1;

} // namespace

// ---------------------------------------------------------------------------
// The mode bracket: the blur and sharpen paint sources belong to the current
// stack's current layer, so they are switched off around anything that
// changes the current stack and rebuilt for the new one afterwards.


// ---------------------------------------------------------------------------
// Construction and start-up

PaintManager::PaintManager() {
    auxColor.set(0, 0, 1, 1);
    // The manager keeps one reference on its stamp for its whole life; the destructor gives it
    // back.
    stamp = new Stamp;
    stamp->ref();
}

PaintManager::~PaintManager() {
    // The process's manager is never destroyed; a manager that is (a test's)
    // releases what it holds. The stacks belong to their slots' owners.
    pendingUndo = nullptr;
    delete lassoSmoother;
    lassoSmoother = nullptr;
    // Passing null through the setters releases what is held: the kernel is deleted, the profile
    // loses one reference.
    setSharpenKernel(nullptr);
    setCustomProfile(nullptr);
    delete pressureCurve;
    pressureCurve = nullptr;
    // A stroke implementation is built over a stroke, as in runWarmUpStroke, so it goes before the
    // stroke.
    delete strokeImpl;
    strokeImpl = nullptr;
    delete stroke;
    stroke = nullptr;
    if (stamp)
        stamp->unref();
    stamp = nullptr;
    changedSignal.disconnectAll();
    layersChangedSignal.disconnectAll();
    // Another manager may have been installed since; its context and queries must survive this
    // one's end, hence the comparisons with this.
    if (&paintCoreContext() == this)
        setPaintCoreContext(nullptr);
    managerpriv::uninstallShapeRecordHooks(this);
    if (queriedManager == this) {
        installPaintManagerQueries(PaintManagerQueries());
        queriedManager = nullptr;
    }
}

// Makes this manager the one that the paint core's context, stamping queries and shape record
// hooks refer to. A later install by another manager takes over the queries.
PaintCoreContext* PaintManager::install() {
    queriedManager = this;
    PaintManagerQueries queries;
    queries.getCanvasBounds = &queriedCanvasBounds;
    queries.getStackOrigin = &queriedStackOrigin;
    queries.getLayerOffset = &queriedLayerOffset;
    queries.passesLimitX = &queriedLimitX;
    queries.passesLimitY = &queriedLimitY;
    installPaintManagerQueries(queries);
    managerpriv::installShapeRecordHooks(this);
    return setPaintCoreContext(this);
}

void PaintManager::init() {
    // Later calls change nothing, so modes and jitter settings chosen after start-up are kept.
    if (initialised)
        return;
    stampsPainted = false;
    proxyExitPending = false;
    proxyExitHandle = kCurrent;
    strokeOption = false;
    if (hasMMX()) {
        runWarmUpStroke();
        // The warm-up goes through the real stroke code, so the navigation state is reset after
        // it.
        navigating = false;
        navigationMark = false;
    }
    stroke = nullptr;
    strokeImpl = nullptr;
    resampleModeA = resampleModeB = 1;
    constraintsEnabled = false;
    jitterEnabled = false;
    for (float& amount : jitterAmount)
        amount = 0;
    const float range[6] = {0, 360, 0, 1, 0, 255};
    std::memcpy(jitterRange, range, sizeof(range));
    initialised = true;
    firstStrokeSinceInit = true;
}

void PaintManager::runWarmUpStroke() {
    // The first stroke of a process builds the stamping tables; doing it here
    // keeps that cost out of the user's first stroke.
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    ResourceRef<PaintOps> ops(new PaintOps(image.get(), 1));
    (void)ops->setBlendFunc(1, 7);
    Stroke warmUp;
    warmUp.radiusFixed = warmUp.opacityFixed = warmUp.aspectFixed = warmUp.rotationFixed = false;
    auto* impl = new StampStrokeImpl(&warmUp, ops.get(), stamp,
                                     new SmoothInterpolate2D(0.9f, 0.921f, 6), 1.0f);
    ops->beginBatch();
    warmUp.markNextStart();
    const float points[3][3] = {{5, 5, 2}, {10, 20, 5}, {15, 15, 3}};
    for (const auto& p : points) {
        warmUp.addPoint(p, p[2], 1, 1, 0);
        impl->processPoints();
    }
    // The implementation holds the address of warmUp and the paint operations, so it is deleted
    // while both exist and the batch is still open.
    delete impl;
    warmUp.markLastEnd();
    ops->endBatch();
    (void)ops->setBlendFunc(1, 0);
}

void PaintManager::emitLayersChanged(bool flag) {
    layersChangedSignal.emit(flag);
}

// ---------------------------------------------------------------------------
// Stack slots

LayerStack* PaintManager::getStack(int32_t handle) {
    // Resolves its own copy, so the caller's handle stays as it was.
    return resolveStack(&handle);
}

// Turns kCurrent into the real slot number in the caller's variable, even when the result is null.
// Null means a number outside the table or an empty slot.
LayerStack* PaintManager::resolveStack(int32_t* stackHandle) {
    if (*stackHandle == kCurrent)
        *stackHandle = currentHandle;
    const int32_t h = *stackHandle;
    if (h < 0 || h >= kSlotCount)
        return nullptr;
    return slots[h];
}

// Unlike resolveStack, this does not translate kCurrent; pass a slot number.
bool PaintManager::isValidStack(int32_t handle) const {
    return handle >= 0 && handle < kSlotCount && slots[handle];
}

int32_t PaintManager::stackHandleOf(const LayerStack* stack) const {
    if (!stack)
        return kNone;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (slots[i] == stack)
            return i;
    return kNone;
}

// Steps through the occupied slots, one per call. With only slots 0 and 1 filled and the cursor at
// 0, three calls give 0, 1 and kNone. The cursor stays at the end until it is set back, and a slot
// filled behind it is not visited.
int32_t PaintManager::nextStackHandle() {
    while (slotCursor < kSlotCount) {
        const int32_t i = slotCursor++;
        if (slots[i])
            return i;
    }
    return kNone;
}

// Takes the lowest free slot, so the number of a deleted stack is used again. The new stack
// becomes current; a full table gives kNone and changes nothing.
int32_t PaintManager::createStack(ViewerParms* viewerParms) {
    int32_t slot = 0;
    while (slot < kSlotCount && slots[slot])
        ++slot;
    if (slot == kSlotCount)
        return kNone;
    // The bracket ends at the return, when currentStack already names the new stack, so the
    // sources are rebuilt for that one.
    ModeBracket bracket(*this);
    currentHandle = slot;
    auto* stack = new LayerStack(slot, viewerParms);
    // This reference belongs to the slot. currentStack is a plain second pointer without a
    // reference, so it must be updated whenever its slot changes.
    stack->ref();
    slots[slot] = stack;
    currentStack = stack;
    ++stackCount;
    return slot;
}

void PaintManager::setCurrentStack(int32_t handle) {
    if (!isValidStack(handle))
        return;
    // The pointer is compared too, because a slot can receive another stack under the same number.
    if (handle == currentHandle && currentStack == slots[handle])
        return;
    {
        // The inner block ends the bracket before the host is called, so the host finds the paint
        // sources already rebuilt.
        ModeBracket bracket(*this);
        currentHandle = handle;
        currentStack = slots[handle];
        currentStack->notifyChanged(true);
    }
    if (hostTable.layerStackEdited)
        hostTable.layerStackEdited();
}

// A stack that is not current just leaves its slot, with no undo record and no change notice. The
// current one, named by kCurrent or by its number, is recorded for undo first and leaves no stack
// current; the caller has to choose the next.
void PaintManager::deleteStack(int32_t handle) {
    if (handle != kCurrent && handle != currentHandle) {
        if (isValidStack(handle)) {
            slots[handle]->unref();
            slots[handle] = nullptr;
            --stackCount;
        }
        return;
    }
    ModeBracket bracket(*this);
    if (currentHandle < 0 || currentHandle >= kSlotCount || !currentStack)
        return;
    const int32_t slot = currentHandle;
    // Recording needs the slot still filled, so it comes before anything is released.
    if (isUndoEnabled())
        recordLayerStackUndo(slot, true);
    // Recording put a copy into the slot: the slot's stack is the one to go.
    LayerStack* stack = slots[slot];
    stack->notifyChanged(true);
    stack->unref();
    slots[slot] = nullptr;
    currentHandle = kNone;
    currentStack = nullptr;
    --stackCount;
}

// Puts a stack into a given slot, whether occupied or empty. The viewer parameters and transform
// of the old stack carry over, so the replacement appears in the same view and place.
void PaintManager::replaceStack(LayerStack* stack, int32_t handle) {
    if (handle < 0 || handle >= kSlotCount || !stack)
        return;
    ModeBracket bracket(*this);
    LayerStack* old = slots[handle];
    // Referenced before the old stack is released, so replacing a stack by itself does not destroy
    // it.
    stack->ref();
    if (old) {
        stack->setViewerParms(old->getViewerParms());
        stack->setTransform(old->transform);
        old->unref();
    } else {
        // The slot was emptied meanwhile (the stack was deleted): it is
        // occupied again.
        ++stackCount;
    }
    slots[handle] = stack;
    // Without this, currentStack would still point at the stack just released.
    if (handle == currentHandle)
        currentStack = stack;
    stack->notifyChanged(true);
}

ViewerParms* PaintManager::getViewerParms(int32_t handle) {
    if (!isValidStack(handle))
        return nullptr;
    return slots[handle]->getViewerParms();
}

ViewerParms* PaintManager::getCurrentViewerParms() {
    return currentStack ? currentStack->getViewerParms() : nullptr;
}

int32_t PaintManager::setStacksDisplayOption(int32_t option) {
    for (LayerStack* stack : slots)
        if (stack)
            stack->setDisplayOption(option);
    // Remembered for toggleStacksDisplayOption, which has no stack to ask.
    stackDisplayOptionValue = option;
    return option;
}

int32_t PaintManager::toggleStacksDisplayOption() {
    // Any option other than 0 goes back to 0: 0 gives 1, and 2 gives 0.
    return setStacksDisplayOption(stackDisplayOptionValue == 0 ? 1 : 0);
}

void PaintManager::setAllStacksDisplayMode(bool hostDraws) {
    for (LayerStack* stack : slots)
        if (stack) {
            stack->hostDraws = hostDraws;
            stack->clearDirtyAfterDisplay = true;
        }
}

// ---------------------------------------------------------------------------
// Undo switch

bool PaintManager::isUndoEnabled() const {
    // The environment is read once per process, so later changes to it have no effect. Only the
    // exact value 1 turns undo off; unset, empty or any other text leaves it on.
    if (undoDisabledByEnvironment < 0) {
        const char* value = std::getenv("OXR_UNDO_DISABLE");
        undoDisabledByEnvironment = value && std::strcmp(value, "1") == 0 ? 1 : 0;
    }
    return undoDisabledByEnvironment == 0 && !undoSuspended && undoAllowed;
}

// Returns the former state so that nested callers can put back what they found instead of simply
// switching undo on.
bool PaintManager::setUndoSuspended(bool suspended) {
    const bool previous = undoSuspended;
    undoSuspended = suspended;
    return previous;
}

// ---------------------------------------------------------------------------
// Limits and helpers

void PaintManager::setImageSizeLimits(int32_t maxSide, int32_t maxPixels) {
    maxImageSide = maxSide;
    maxImagePixels = maxPixels;
}

// Both limits are inclusive, and a side of zero or less is refused.
bool PaintManager::isImageSizeAllowed(int32_t width, int32_t height) const {
    if (width <= 0 || height <= 0)
        return false;
    if (width > maxImageSide || height > maxImageSide)
        return false;
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
    return int64_t(width) * int64_t(height) <= int64_t(maxImagePixels);
}

// Tells whether the canvas, stretched to take in the point, would keep within the image size
// limits. For a width of 100, x = -20 asks for 120, x = 150 asks for 150, and x = 50 leaves 100.
bool PaintManager::canGrowCanvas(float x, float y) {
    int32_t cx = 0, cy = 0, width = 0, height = 0;
    getCanvasBounds(&cx, &cy, &width, &height, kCurrent);
    // Truncation goes towards zero, so x = -0.5 becomes 0 and asks for no growth.
    const int32_t ix = Pixel::truncateToInt(double(x));
    const int32_t iy = Pixel::truncateToInt(double(y));
    // A negative amount grows the canvas towards the origin by that much.
    const int64_t newWidth = ix < 0 ? int64_t(width) - ix : std::max<int64_t>(ix, width);
    const int64_t newHeight = iy < 0 ? int64_t(height) - iy : std::max<int64_t>(iy, height);
    // Checked before the casts below, which would otherwise cut a large sum down to a wrong size.
    if (newWidth > INT32_MAX || newHeight > INT32_MAX)
        return false;
    return isImageSizeAllowed(int32_t(newWidth), int32_t(newHeight));
}

// Rises with the brush size in straight pieces that meet at their ends: 0.3 up to size 8, 0.55 at
// 14, 0.8 at 20, 0.9 at 30 and 1 from 40 on. Without a stack, or outside paint mode 1, the factor
// is 1.
float PaintManager::spacingFactor(float size) {
    if (!currentStack)
        return 1.0f;
    PaintOps* ops = currentStack->getPaintOps();
    if (!ops || !ops->isPaintMode1())
        return 1.0f;
    if (size > 40)
        return 1.0f;
    if (size >= 20)
        return 0.8f + 0.2f * (size - 20) / 20;
    if (size >= 8)
        return 0.3f + 0.5f * (size - 8) / 12;
    return 0.3f;
}

// The result is stored, not worked out on demand, so call this again after changing the brush, its
// sources, the marker blend or the blur and sharpen modes.
void PaintManager::updateFastPaint() {
    // A large plain brush without sources, smear or marker may take the
    // fast path.
    fastPaint = paintParams.radiusMax > 5.0f && paintParams.opacityMin < 0.2f &&
                !paintParams.source1 && !paintParams.source2 && !paintParams.useLayerSource &&
                !paintParams.useTargetSource && !strokeSettings.useMarkerBlend && !blurMode &&
                !sharpenMode;
}

void PaintManager::getResampleModes(int32_t* a, int32_t* b) const {
    *a = resampleModeA;
    *b = resampleModeB;
}

void PaintManager::setPaintedSinceStrokeStart(bool on) {
    stampsPainted = on;
}

bool PaintManager::getPaintedSinceStrokeStart() const {
    return stampsPainted;
}

void PaintManager::setJitterAmounts(float hue, float saturation, float lightness) {
    jitterAmount[0] = hue;
    jitterAmount[1] = saturation;
    jitterAmount[2] = lightness;
}

// A compiler builtin for x86 processors. init skips the warm-up stroke when it answers false.
bool PaintManager::hasMMX() {
    return __builtin_cpu_supports("mmx");
}

// ---------------------------------------------------------------------------
// Idle timer

void PaintManager::idleTimerTick(void* manager) {
    // The host's timer takes a plain function and a pointer; the pointer is the manager passed to
    // startTimer.
    static_cast<PaintManager*>(manager)->onIdleTimer();
}

void PaintManager::stopIdleTimer() {
    // -1 means that no timer is held, which makes repeated stops harmless.
    if (idleTimer == -1)
        return;
    if (hostTable.stopTimer)
        hostTable.stopTimer(idleTimer);
    idleTimer = -1;
}

// Puts off a timer that is already held; it does not start one where there was none. During a
// stroke the old timer is stopped and none takes its place.
void PaintManager::restartIdleTimer() {
    if (idleTimer == -1)
        return;
    if (hostTable.stopTimer)
        hostTable.stopTimer(idleTimer);
    // The number is kept even when no new timer starts: the next stop of a
    // stopped number does nothing.
    if (!strokeActive && hostTable.startTimer)
        idleTimer = hostTable.startTimer(kIdleRestartMs, &idleTimerTick, this);
}

void PaintManager::onIdleTimer() {
    // Returning before the stop keeps the timer, so the notice is delayed rather than lost.
    if (hostTable.areViewUpdatesHeld && hostTable.areViewUpdatesHeld(nullptr))
        return; // the timer fires again
    // Stopped before the host is told: if its callback leads to afterEdit, the timer started there
    // must not be the one stopped here.
    stopIdleTimer();
    if (!strokeActive && hostTable.layersChanged)
        hostTable.layersChanged(this);
}

// Drops the cached composite, marks the current layer dirty and starts the idle delay anew. A
// quick series of edits therefore gives the host one layersChanged after the last of them, not one
// for each.
void PaintManager::afterEdit() {
    if (currentStack) {
        currentStack->setCachedComposite(nullptr);
        currentStack->markLayerDirty(kCurrent);
    }
    stopIdleTimer();
    // No timer starts during a stroke or while the stack is in proxy, and the earlier one is
    // already stopped.
    if (strokeActive || (currentStack && currentStack->isInProxy()))
        return;
    if (hostTable.startTimer)
        idleTimer = hostTable.startTimer(kIdleDelayMs, &idleTimerTick, this);
}

// ---------------------------------------------------------------------------
// Paint modes, sources and small accessors

void PaintManager::setSharpenKernel(ConvolutionKernel* kernel) {
    // The manager owns the kernel and deletes the old one, so setting the same kernel again must
    // stop here or it would be kept after deletion.
    if (kernel == sharpenKernel)
        return;
    delete sharpenKernel;
    sharpenKernel = kernel;
}

// Shares the profile by reference count, unlike the sharpen kernel, which it owns outright. Null
// removes the profile, and the result is 0 in every case.
int32_t PaintManager::setCustomProfile(GenericFunction* profile) {
    if (profile == customProfile)
        return 0;
    if (profile)
        profile->ref();
    if (customProfile)
        customProfile->unref();
    customProfile = profile;
    return 0;
}

void PaintManager::clearPaintSources() {
    paintParams.setSource1(nullptr);
    paintParams.setSource2(nullptr);
    // The stamp has a paint source of its own, so clearing the parameters alone would leave it in
    // use.
    stamp->setPaintSource(nullptr);
}

void PaintManager::clearPaintSource2() {
    paintParams.setSource2(nullptr);
}

void PaintManager::scheduleProxyExit(int32_t handle) {
    // kCurrent is resolved now, so a change of the current stack before the exit does not redirect
    // it.
    proxyExitHandle = handle == kCurrent ? currentHandle : handle;
    proxyExitPending = true;
}

void PaintManager::resetLayerNumbering() {
    Layer::resetNameCounter();
}

void PaintManager::clearStampCache() {
    stampImageCache().clear();
}

void PaintManager::setStampCacheLimit(int32_t limit) {
    // Zero or a negative limit is ignored and the former budget stays.
    if (limit > 0)
        stampImageCache().setBudget(limit);
}

int32_t PaintManager::getStampCacheLimit() const {
    const int64_t budget = stampImageCache().budget();
    // The budget is 64 bits wide; 3000000000 is reported as 2147483647 instead of wrapping to a
    // negative number.
    return budget > INT32_MAX ? INT32_MAX : int32_t(budget);
}

// ---------------------------------------------------------------------------
// Dump

void PaintManager::dump() {
    // Prints only when the host reports exactly the dump level; a host without the callback gets
    // no dump.
    if (!hostTable.getDebugLevel || hostTable.getDebugLevel() != kDumpDebugLevel)
        return;
    oxrPrintf("========== PaintManager [begin] ==========\n");
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (!slots[i])
            continue;
        oxrPrintf("===== LayerStack [%d] =====\n", i);
        dumpStack(slots[i]);
    }
    oxrPrintf("========== PaintManager [end] ===========\n");
}

void PaintManager::dumpStack(LayerStack* stack) {
    int32_t index = 1;
    // Goes from the bottom layer upwards, so index 1 is the bottom one.
    for (Layer* layer = stack->bottomLayer; layer; layer = layer->above, ++index) {
        oxrPrintf(" Index(%d) ", index);
        layer->dump();
    }
    oxrPrintf("\n<<<< LayerStack [end] >>>>\n");
}

// ---------------------------------------------------------------------------
// The process's instance

PaintManager& thePaintManager() {
    // Never destroyed: stacks, views and timers may refer to it until the
    // process is gone.
    static PaintManager* manager = [] {
        auto* m = new PaintManager;
        // Installed before the pointer is handed out, so the first caller already finds the
        // context and queries in place. init is not called here and remains a separate step.
        m->install();
        return m;
    }();
    return *manager;
}

// The first call creates and installs the manager if nothing has asked for it yet.
int32_t getCurrentStackHandle() {
    return thePaintManager().getCurrentStackHandle();
}

void resetLayerNumbering() {
    thePaintManager().resetLayerNumbering();
}
