/*
 * Stands in for the host program and builds the stacks, layers and pixels that the tests work on.
 * The callbacks capture nothing and reach the living FakeHost through its static pointer, so one
 * host serves at a time. For each test SetUp installs the manager, gives it the callback table and
 * clears the static screen state, and TearDown releases the stacks before the previous context
 * returns. The free functions make layers, link them in and move single pixels as packed 32-bit
 * values.
 */
#include "ManagerTestSupport.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace managertest {

FakeHost* FakeHost::active = nullptr;

namespace {

// Views are the addresses of these tokens.
char viewTokens[PaintManager::kSlotCount];

// Needs a living FakeHost: before the first one and after the active one is destroyed the pointer
// is null.
FakeHost& fake() {
    return *FakeHost::active;
}

// The image lies directly over the vector's buffer, so the vector must not grow, shrink or go away
// while the image is in use. A 32 x 24 view takes 768 zeroed words.
ilDKMemoryImg* makeView(std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    pixels.assign(size_t(width) * size_t(height), 0u);
    auto* image = new ilDKMemoryImg(pixels.data(), ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // This reference belongs to FakeHost, which gives it back in resizeView or in its destructor.
    image->ref();
    return image;
}

} // namespace

FakeHost::FakeHost() {
    active = this;
    viewImage = makeView(viewPixels, viewWidth, viewHeight);

    table.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    table.layerStackEdited = [] { fake().stackEdits++; };
    table.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 48;
    };
    table.createLayerStackView = [](int32_t handle, ViewerParms*) -> PaintHostView {
        fake().viewsCreated++;
        // The mask keeps the index inside the array, and handles with equal low bits share a
        // token.
        return &viewTokens[handle & (PaintManager::kSlotCount - 1)];
    };
    table.releaseView = [](PaintHostView) { fake().viewsReleased++; };
    table.getViewDisplay = [](PaintHostView) -> ilImage* {
        fake().viewImageAsks++;
        return fake().viewImage;
    };
    table.getDisplayPixels = [](ilImage* image) -> void* {
        return image == fake().viewImage ? fake().viewPixels.data() : nullptr;
    };
    table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 2024;
        *h = image ? image->getHeight() : 2024;
    };
    table.startTimer = [](int32_t delay, PaintHostTimerCallback callback, void* context) {
        // Numbers rise from 1 and are not reused, so a replaced timer can be told from its
        // successor and none equals the manager's idle value of -1.
        const int32_t number = fake().nextTimer++;
        fake().timers[number] = Timer{delay, callback, context};
        return number;
    };
    table.stopTimer = [](int32_t number) { fake().timers.erase(number); };
    table.redrawViewNow = [](PaintHostView) { fake().repaints++; };
    table.displayContentChanged = [](ilImage*) { fake().presented++; };
    table.layersChanged = [](PaintManager*) { fake().layersChanged++; };
    table.areViewUpdatesHeld = [](void*) { return fake().updatesHeld; };
    table.getDebugLevel = [] { return fake().debugLevel; };
    table.requestViewRedraw = [](PaintHostView, int32_t ms) {
        fake().redrawRequests.push_back(ms);
    };
    table.viewCanRedraw = [](PaintHostView) { return true; };
    table.isCurrentStack = [](int32_t h) { return fake().unconfirmedStacks.count(h) == 0; };
    table.reportMessage = [](int32_t x, int32_t y, int32_t kind, const char*,
                             const char* detail) {
        // A null detail is kept as an empty text, so that reports and reportPlaces stay in step,
        // entry for entry.
        fake().reports.push_back(detail ? detail : "");
        fake().reportPlaces.push_back({x, y, kind});
        return true;
    };
    table.setBusy = [](bool) { fake().busyCalls++; };
}

FakeHost::~FakeHost() {
    viewImage->unref();
    if (active == this)
        active = nullptr;
}

void FakeHost::resizeView(int32_t width, int32_t height) {
    // The old pixels are moved rather than reassigned because moving a vector keeps its buffer at
    // the same address. Pointers into it stay valid until the host is destroyed, while makeView
    // fills viewPixels with a new buffer.
    viewImage->unref();
    // Display images of stacks may still lie over the old pixels.
    retiredPixels.push_back(std::move(viewPixels));
    viewWidth = width;
    viewHeight = height;
    viewImage = makeView(viewPixels, width, height);
}

void FakeHost::fireTimer(int32_t number) {
    const auto found = timers.find(number);
    ASSERT_NE(found, timers.end()) << "timer " << number << " does not run";
    // Copied first, because the callback may call stopTimer, which erases the map entry. A
    // callback that doesn't do so leaves its timer running, and it can be fired again.
    const Timer timer = found->second;
    timer.callback(timer.context);
}

SignalCounter::SignalCounter(ktRTB::SignalOf<bool>& signal) {
    ktRTB::connect(signal, ktRTB::makeFunction(this, &SignalCounter::onSignal), tracking);
}

ManagerTest::ManagerTest() = default;

void ManagerTest::SetUp() {
    // The program fills the paint chain's brush table at start-up.
    installBrushLibrary();
    previous_ = manager.install();
    // The manager gets its own copy of the table, so a test that wants another answer must set the
    // entry through hostCallbacks(), not in host.table.
    manager.hostCallbacks() = host.table;
    // These are static and outlast a test, so they are cleared here and again in TearDown.
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
}

void ManagerTest::TearDown() {
    // The stacks go while the manager is still installed and the host still answers, and before
    // the check below, which thus covers their release too.
    dropStacks();
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    setPaintCoreContext(previous_);
    EXPECT_EQ(consistencyFailure, 0) << "the paged store's checks failed";
    // Without the reset one failure would be reported again by every later test.
    resetConsistencyFailureForTesting();
}

void ManagerTest::dropStacks() {
    // Taken by reference so that the slot itself becomes null and no released stack can be found
    // through it.
    for (LayerStack*& stack : manager.slots)
        if (stack) {
            stack->unref();
            stack = nullptr;
        }
    manager.currentStack = nullptr;
    manager.currentHandle = -1;
    manager.stackCount = 0;
}

int32_t ManagerTest::newStack() {
    return manager.createStack(nullptr);
}

Layer* makeLayer(uint32_t flags, bool mask) {
    // This local reference ends on return, after which the layer keeps the image alive.
    ilImageRef color(new ilSmartImage(mask ? zeroPixelGrey : zeroPixelRGBA));
    return new Layer(color.get(), nullptr, mask, false, flags, 0, 0);
}

Layer* addLayer(LayerStack* stack, Layer* layer) {
    layer->ref();
    stack->insertLayerAfter(layer, false, stack->getLayerCount());
    stack->currentLayer = layer;
    return layer;
}

void fillBox(ilImage* image, const ImageBox& box, uint32_t value) {
    // Split from the lowest byte up: 0xFF0000FF becomes 255, 0, 0, 255.
    uint8_t samples[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    image->fillRegion(box.x, box.y, 0, box.nx, box.ny, 1, samples, nullptr, nullptr);
}

uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    uint8_t samples[4] = {};
    image->readRegion(x, y, 0, 1, 1, 1, samples, x, y, 0, 1, 1, 1, nullptr);
    // A mask has one sample, so its value comes back unshifted and compares directly with 0 to
    // 255.
    if (image->getChannels() == 1)
        return samples[0];
    return uint32_t(samples[0]) | uint32_t(samples[1]) << 8 | uint32_t(samples[2]) << 16 |
           uint32_t(samples[3]) << 24;
}

} // namespace managertest
