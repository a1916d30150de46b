/*
 * Runs canvas commands against the real paint manager with a fake window around it. The host's
 * callback table and the action hooks are lambdas without captures, so they reach the running test
 * through the file's static pointers and `fakeView()`. `SetUp` swaps the process-wide host table,
 * undo database and undo manager for the test's own, and `TearDown` undoes that in an order that
 * lets undo records go before their database. `newCanvas` then builds a stack whose display is
 * bound to the host's memory image.
 */
#include "Application/Actions/tests/CanvasTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace canvastest {

FakeCanvasHost* FakeCanvasHost::active = nullptr;

namespace {

// Only the addresses matter: each element stands for one stack's view, and its content is not read
// here.
char viewTokens[PaintManager::kSlotCount];

FakeCanvasHost& host() {
    return *FakeCanvasHost::active;
}

} // namespace

FakeCanvasHost::FakeCanvasHost() {
    active = this;
    // Gives `image` a value from the start, so the callbacks and the destructor can use it without
    // a null check.
    resizeView(1, 1);
    table.defaultBackgroundColor = [] { return 0x00000000u; };
    table.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 48;
    };
    table.createLayerStackView = [](int32_t handle, ViewerParms*) -> PaintHostView {
        // The mask keeps the index inside `viewTokens` whatever the handle's upper bits are.
        return &viewTokens[handle & (PaintManager::kSlotCount - 1)];
    };
    table.getViewDisplay = [](PaintHostView) -> ilImage* { return host().image; };
    table.getDisplayPixels = [](ilImage* display) -> void* {
        return display == host().image ? host().pixels.data() : nullptr;
    };
    table.getDisplayImageSize = [](ilImage* display, int32_t* w, int32_t* h) {
        *w = display ? display->getWidth() : 0;
        *h = display ? display->getHeight() : 0;
    };
    // The callback is dropped, so no timer ever fires in these tests; the 1 is merely a timer id.
    table.startTimer = [](int32_t, PaintHostTimerCallback, void*) { return 1; };
    table.stopTimer = [](int32_t) {};
    table.viewCanRedraw = [](PaintHostView) { return true; };
    table.isCurrentStack = [](int32_t) { return true; };
    table.reportMessage = [](int32_t, int32_t, int32_t, const char*, const char*) {
        return true;
    };
}

// The image goes while `pixels`, which it was built on, still exists, since members are destroyed
// after this body. `active` is cleared only if no later host has taken it over.
FakeCanvasHost::~FakeCanvasHost() {
    image->unref();
    if (active == this)
        active = nullptr;
}

void FakeCanvasHost::resizeView(int32_t w, int32_t h) {
    if (image)
        image->unref();
    // Display images of stacks lie over the old pixels until they are bound
    // again.
    retired.push_back(std::move(pixels));
    width = w;
    height = h;
    // After the move above this takes a new block, so pointers into the old one stay valid in
    // `retired`. Widening before the multiplication keeps it out of 32-bit arithmetic.
    pixels.assign(size_t(w) * size_t(h), 0u);
    image = new ilDKMemoryImg(pixels.data(), ilSize(w, h, 1, 4), DataType::UChar,
                              DimensionOrder::Interleaved);
    image->ref();
}

FakeView& fakeView() {
    static FakeView instance;
    return instance;
}

PaintManager& CanvasTest::paint() const {
    return thePaintManager();
}

namespace {

CanvasTest* activeTest = nullptr;

void bindDisplay() {
    PaintManager& paint = thePaintManager();
    paint.setStackDisplayBuffer(paint.getCurrentViewerParms(), PaintManager::kCurrent);
}

void fillViewHooks(TpActionHooks& hooks) {
    hooks.hasViewController = [] { return true; };
    // Returns the former state, so a caller can put back what it found when holds are nested.
    hooks.holdDisplay = [](bool hold) {
        const bool previous = fakeView().held;
        fakeView().held = hold;
        fakeView().calls.push_back(hold ? "hold" : "release");
        return previous;
    };
    hooks.isDisplayHeld = [] { return fakeView().held; };
    hooks.refitView = [] {
        FakeView& v = fakeView();
        if (v.held)
            ++v.refitsWhileHeld;
        else
            ++v.refits;
        v.calls.push_back("refit");
    };
    hooks.redrawView = [] { ++fakeView().redraws; };
    hooks.actualSize = [](bool) { ++fakeView().actualSizes; };
    hooks.zoomToFit = [] { ++fakeView().zoomsToFit; };
    hooks.viewHeight = [] { return fakeView().height; };
    // Reading the flag also clears it, so one raise skips one redraw.
    hooks.takeSkipNextRedraw = [] {
        const bool raised = fakeView().skipNextRedraw;
        fakeView().skipNextRedraw = false;
        return raised;
    };
    hooks.resizeCanvasDisplay = [](int32_t width, int32_t height) {
        FakeCanvasHost::active->resizeView(width, height);
        bindDisplay();
    };
    hooks.turnCanvasDisplay = [] {
        FakeCanvasHost& h = *FakeCanvasHost::active;
        // Both sizes are passed by value before `resizeView` overwrites them, so a 64 x 48 view
        // becomes 48 x 64.
        h.resizeView(h.height, h.width);
    };
}

} // namespace

// Saves each process-wide value before replacing it, so that `TearDown` can restore it. The hook
// tables are not saved here: the `scope` member copied them at construction and puts them back
// when the fixture is destroyed.
void CanvasTest::SetUp() {
    activeTest = this;
    fakeView() = FakeView();
    installBrushLibrary();
    previousHost_ = paint().hostCallbacks();
    paint().hostCallbacks() = host.table;
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;

    previousDatabase_ = getPntUndoDatabase();
    setPntUndoDatabase(nullptr);
    undoManager = ktUndo::ManagerImpl::create();
    ktUndo::Manager::setInstance(undoManager);
    connectPaintCoreUndoHooks();
    // A failure leaves `SetUp` at once and the test body is not run, but `TearDown` still is.
    ASSERT_TRUE(installPaintCoreUndoCallback());

    TpActionHooks& hooks = actionHooks();
    hooks.documentUndoManager = [] { return ktUndo::Manager::instance(); };
    // Counts only the calls that mark the document as modified; clearing the mark leaves
    // `modified` unchanged.
    hooks.setDocumentModified = [](bool on) {
        if (on)
            ++activeTest->modified;
    };
    fillViewHooks(hooks);
}

void CanvasTest::TearDown() {
    // The commands release their paint records as the manager goes.
    ktUndo::Manager::setInstance(nullptr);
    undoManager = nullptr;
    delete getPntUndoDatabase();
    setPntUndoDatabase(previousDatabase_);
    PaintManager& p = paint();
    // Taken by reference, so that the null is written into the manager's slot and not into a copy.
    for (LayerStack*& stack : p.slots)
        if (stack) {
            stack->unref();
            stack = nullptr;
        }
    p.currentStack = nullptr;
    p.currentHandle = -1;
    p.stackCount = 0;
    p.hostCallbacks() = previousHost_;
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    // The failure code is process-wide: it is checked first and then reset, so one test's failure
    // is not reported again by the next.
    EXPECT_EQ(consistencyFailure, 0) << "the paged store's checks failed";
    resetConsistencyFailureForTesting();
    activeTest = nullptr;
}

// The view is resized first and the display bound last, once the stack and its layers exist. With
// `layers` 0 the loop adds nothing.
int32_t CanvasTest::newCanvas(int32_t width, int32_t height, int layers) {
    host.resizeView(width, height);
    const int32_t handle = paint().createStack(nullptr);
    LayerStack* stack = paint().getStack(handle);
    for (int i = 0; i < layers; ++i) {
        ilImageRef color(new ilSmartImage(zeroPixelRGBA));
        auto* layer = new Layer(color.get(), nullptr, false, false, 0xA1, 0, 0);
        layer->ref();
        stack->insertLayerAfter(layer, false, stack->getLayerCount());
        stack->currentLayer = layer;
    }
    bindDisplay();
    return handle;
}

Layer* CanvasTest::layerAt(int32_t position) const {
    LayerStack* stack = paint().getCurrentStack();
    return stack ? stack->findLayer(position) : nullptr;
}

ImageBox CanvasTest::canvas() const {
    // Only x, y, nx and ny are filled in below; the remaining values stay as given here, with a
    // depth of 1.
    ImageBox box(0, 0, 0, 0, 0, 1);
    paint().getCanvasBounds(&box.x, &box.y, &box.nx, &box.ny, PaintManager::kCurrent);
    return box;
}

std::vector<std::string> CanvasTest::groupNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < undoManager->groupCount(false); ++i) {
        const char* name = undoManager->groupAt(i)->name();
        // A group without a name is listed as an empty string, so positions still match the group
        // indexes.
        names.push_back(name ? name : "");
    }
    return names;
}

ktUndo::Group* CanvasTest::newestGroup() const {
    return undoManager->groupAt(-1);
}

void CanvasTest::undo() {
    TpUndoAction action;
    EXPECT_TRUE(action.perform());
}

void CanvasTest::redo() {
    TpRedoAction action;
    EXPECT_TRUE(action.perform());
}

void fillBox(ilImage* image, const ImageBox& box, uint32_t value) {
    // Splits the value lowest byte first: 0x04030201 gives the samples 1, 2, 3, 4. `pixelAt` joins
    // them in the same order.
    uint8_t samples[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    image->fillRegion(box.x, box.y, 0, box.nx, box.ny, 1, samples, nullptr, nullptr);
}

uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    uint8_t samples[4] = {};
    image->readRegion(x, y, 0, 1, 1, 1, samples, x, y, 0, 1, 1, 1, nullptr);
    return uint32_t(samples[0]) | uint32_t(samples[1]) << 8 | uint32_t(samples[2]) << 16 |
           uint32_t(samples[3]) << 24;
}

uint32_t stackPixel(Layer* layer, int32_t x, int32_t y) {
    float ox = 0, oy = 0;
    layer->getOffset(&ox, &oy);
    // With an offset of (10, 5), stack point (12, 9) reads image pixel (2, 4). Fractions of the
    // offset are cut off towards zero.
    return pixelAt(layer->colorImage.get(), x - int32_t(ox), y - int32_t(oy));
}

} // namespace canvastest
