/*
 * Stands in for the program around the paint core and supplies the helpers the layer tests share.
 * FakePaintCore fills a table of callbacks that count or record what the core asks for, and keeps
 * the stacks by handle. LayersTest installs it before each test and removes it afterwards;
 * OneStackTest adds one stack. The free functions build layers and read or write single pixels,
 * with a pixel packed into 32 bits, first channel lowest.
 */
#include "LayersTestSupport.h"

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace layertest {

// The callbacks in the table capture nothing, so they reach their object through this pointer. It
// must be set whenever one of them runs, and the fake made last receives the calls.
FakePaintCore* FakePaintCore::active = nullptr;

namespace {

// Views are the addresses of these tokens.
char viewTokens[512];

FakePaintCore& fake() {
    return *FakePaintCore::active;
}

} // namespace

FakePaintCore::FakePaintCore() {
    active = this;
    viewPixels.assign(size_t(viewWidth) * size_t(viewHeight), 0u);
    // The image lies directly over the vector's memory, so viewPixels must have its final size
    // before this line and must not grow while the image is in use.
    viewImage = new ilDKMemoryImg(viewPixels.data(), ilSize(viewWidth, viewHeight, 1, 4),
                                  DataType::UChar, DimensionOrder::Interleaved);
    viewImage->ref();

    table.defaultBackgroundColor = [] { return fake().paper; };
    table.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = fake().screenWidth;
        *h = fake().screenHeight;
    };
    table.createLayerStackView = [](int32_t handle, ViewerParms* parms) -> PaintHostView {
        fake().viewsCreated++;
        fake().lastCreateHandle = handle;
        fake().lastCreateParms = parms;
        // The mask keeps the index within the 512 tokens, so handles 512 apart, such as 2 and 514,
        // share a view.
        return &viewTokens[handle & 511];
    };
    table.retainView = [](PaintHostView) { fake().retained++; };
    table.releaseView = [](PaintHostView) { fake().released++; };
    table.getViewDisplay = [](PaintHostView) -> ilImage* { return fake().viewImage; };
    // Only the fake's own view image has pixels to offer; any other image gets null.
    table.getDisplayPixels = [](ilImage* image) -> void* {
        return image == fake().viewImage ? fake().viewPixels.data() : nullptr;
    };
    // Without an image the answer is a fixed 2024 x 2024.
    table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 2024;
        *h = image ? image->getHeight() : 2024;
    };
    table.layerListChanged = [](bool flag) { fake().listChanged.push_back(flag); };
    table.requestViewRedraw = [](PaintHostView, int32_t ms) {
        fake().redrawRequests.push_back(ms);
    };
    table.cancelViewRedraw = [](PaintHostView) { fake().redrawCancels++; };
    table.viewCanRedraw = [](PaintHostView) { return true; };
    table.layerStackEdited = [] { fake().stackEdits++; };
    table.redrawViewNow = [](PaintHostView) { fake().repaints++; };
    table.displayContentChanged = [](ilImage*) { fake().presented++; };
    table.areViewUpdatesHeld = [](void*) { return fake().viewRepaintsItself; };
    table.setViewOption = [](ilImage* image, bool flag) {
        fake().viewOptions.push_back(flag);
        fake().lastViewOptionImage = image;
    };
    table.setViewerParms = [](PaintHostView, ViewerParms* parms) {
        fake().lastViewerParms = parms;
    };
    table.getDisplayTransform = [](ilImage*, float* s0, float* s1, float* s2, float* s3,
                                   int32_t* o0, int32_t* o1, int32_t* o2, int32_t* o3) {
        const FakePaintCore& f = fake();
        *s0 = f.displayScales[0];
        *s1 = f.displayScales[1];
        *s2 = f.displayScales[2];
        *s3 = f.displayScales[3];
        *o0 = f.displayOffsets[0];
        *o1 = f.displayOffsets[1];
        *o2 = f.displayOffsets[2];
        *o3 = f.displayOffsets[3];
    };
}

void FakePaintCore::resizeView(int32_t width, int32_t height) {
    viewImage->unref();
    // Display images of stacks may still lie over the old pixels.
    retiredPixels.push_back(std::move(viewPixels));
    viewWidth = width;
    viewHeight = height;
    viewPixels.assign(size_t(width) * size_t(height), 0u);
    viewImage = new ilDKMemoryImg(viewPixels.data(), ilSize(width, height, 1, 4), DataType::UChar,
                                  DimensionOrder::Interleaved);
    viewImage->ref();
}

FakePaintCore::~FakePaintCore() {
    // The stacks go first, while the view image and the active pointer are still there for
    // callbacks made during their end.
    dropStacks();
    viewImage->unref();
    // A newer fake may have taken over, and its pointer must not be cleared.
    if (active == this)
        active = nullptr;
}

// The reference taken here belongs to slots and is given back in dropStacks, so tests must not
// release the stack themselves. The new stack also becomes the current one.
LayerStack* FakePaintCore::createStack(int32_t handle) {
    LayerStack* stack = new LayerStack(handle, nullptr);
    stack->ref();
    slots[handle] = stack;
    currentHandle = handle;
    return stack;
}

void FakePaintCore::dropStacks() {
    for (auto& [handle, stack] : slots)
        stack->unref();
    slots.clear();
    currentHandle = -1;
}

// The handle -2 means the current stack and is replaced by the real handle, so the caller learns
// which stack it got. An unknown handle gives null.
LayerStack* FakePaintCore::resolveStack(int32_t* stackHandle) {
    if (*stackHandle == -2)
        *stackHandle = currentHandle;
    const auto found = slots.find(*stackHandle);
    return found == slots.end() ? nullptr : found->second;
}

// The handle -2 asks for the current layer of the current stack; any other is looked up in each
// stack in turn. If nothing is found, position is -1, and after a full search stackHandle is 511.
void FakePaintCore::locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) {
    *position = -1;
    if (layerHandle == -2) {
        *stackHandle = currentHandle;
        if (LayerStack* stack = resolveStack(stackHandle))
            *position = stack->getCurrentLayerIndex();
        return;
    }
    for (auto& [handle, stack] : slots) {
        *stackHandle = handle;
        *position = stack->indexOfHandle(layerHandle);
        if (*position != -1)
            return;
    }
    *stackHandle = 511;
}

ImageBox FakePaintCore::layerCanvasBox(int32_t layerHandle) {
    ImageBox box(0, 0, 0, 0, 0, 0);
    int32_t position = -1, stackHandle = -1;
    locateLayer(layerHandle, &position, &stackHandle);
    if (position == -1)
        return box;
    if (LayerStack* stack = resolveStack(&stackHandle))
        stack->canvasBoxInLayer(&box, layerHandle);
    return box;
}

// The results are zeroed first, so an unknown stack reads as an empty canvas. stackHandle is a
// copy here, so resolving -2 does not reach the caller.
void FakePaintCore::stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                      int32_t stackHandle) {
    *x = *y = *width = *height = 0;
    if (LayerStack* stack = resolveStack(&stackHandle)) {
        const ImageBox box = stack->getCanvasBounds();
        *x = box.x;
        *y = box.y;
        *width = box.nx;
        *height = box.ny;
    }
}

void LayersTest::SetUp() {
    previous_ = setPaintCoreContext(&core);
    // The screen buffer and its size are static and would otherwise carry over from an earlier
    // test.
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
}

void LayersTest::TearDown() {
    // The stacks must go while this fake is still the installed context. The store's check comes
    // last so that it also covers their destruction, and it is reset so one failure does not
    // spread to later tests.
    core.dropStacks();
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    setPaintCoreContext(previous_);
    EXPECT_EQ(consistencyFailure, 0) << "the paged store's checks failed";
    resetConsistencyFailureForTesting();
}

void OneStackTest::SetUp() {
    // The base has to run first, since the stack is to be made with the fake already installed.
    LayersTest::SetUp();
    stack = core.createStack(2);
}

std::vector<Layer*> OneStackTest::build(const char* kinds) {
    return addLayers(*stack, kinds);
}

// Masks and stencils get a one-channel image and paint layers a four-channel one. The layer comes
// back without a reference, so the caller must take one.
Layer* makeLayer(bool mask, bool stencil, uint32_t flags) {
    const PixelValue& fill = (mask || stencil) ? zeroPixelGrey : zeroPixelRGBA;
    ilImageRef color(new ilSmartImage(fill));
    return new Layer(color.get(), nullptr, mask, stencil, flags, 0, 0);
}

Layer* makeShapeLayer() {
    ilImageRef color(new ilSmartImage(zeroPixelRGBA));
    return new ShapeLikeLayer(color.get(), nullptr, false, false, 0xA1, 0, 0);
}

Layer* addLayer(LayerStack& stack, Layer* layer) {
    layer->ref();
    // Inserting after the last position puts the layer on top, so repeated calls build the stack
    // from the bottom up.
    stack.insertLayerAfter(layer, false, stack.getLayerCount());
    stack.currentLayer = layer;
    return layer;
}

// Reads kinds from bottom to top: M is a mask, S a stencil and any other letter a paint layer.
// "PMS" gives a paint layer with a mask and then a stencil above it.
std::vector<Layer*> addLayers(LayerStack& stack, const char* kinds) {
    std::vector<Layer*> layers;
    for (const char* k = kinds; *k; ++k)
        layers.push_back(addLayer(stack, makeLayer(*k == 'M', *k == 'S')));
    return layers;
}

void selectOnly(LayerStack& stack, const ImageBox& box) {
    // Everything is masked first and the box opened afterwards; the other way round, the opening
    // would be covered again.
    stack.maskAll();
    ilImageRef hole = filledImage(1, box, 255);
    stack.unmaskUnderImage(hole.get(), 0, 0);
}

ilImageRef filledImage(int32_t channels, const ImageBox& box, uint32_t value) {
    ilImageRef image(new ilSmartImage(channels == 1 ? zeroPixelGrey : zeroPixelRGBA));
    fillBox(image.get(), box, value);
    return image;
}

// Scales each channel by k / 256 and cuts the rest: with k = 128, 0xff becomes 255 x 128 / 256 =
// 127, and k = 256 changes nothing.
uint32_t scaledPixel(uint32_t pixel, uint32_t k) {
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        r |= ((((pixel >> (8 * c)) & 0xffu) * k) >> 8) << (8 * c);
    return r;
}

void fillBox(ilImage* image, const ImageBox& box, uint32_t value) {
    // The lowest byte is the first channel: 0xFF0000FF gives 255, 0, 0, 255. On a one-channel
    // image only that lowest byte matters, so 200 can be passed as it is.
    uint8_t samples[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    image->fillRegion(box.x, box.y, 0, box.nx, box.ny, 1, samples, nullptr, nullptr);
}

uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    uint8_t samples[4] = {};
    image->readRegion(x, y, 0, 1, 1, 1, samples, x, y, 0, 1, 1, 1, nullptr);
    // A one-channel image gives its plain sample, 0 to 255, matching what fillBox was given.
    if (image->getChannels() == 1)
        return samples[0];
    return uint32_t(samples[0]) | uint32_t(samples[1]) << 8 | uint32_t(samples[2]) << 16 |
           uint32_t(samples[3]) << 24;
}

CanvasTransform makeTransform(float tx, float ty, float sx, float sy, float cx, float cy,
                              float rotation) {
    CanvasTransform t;
    t.tx = tx;
    t.ty = ty;
    t.sx = sx;
    t.sy = sy;
    t.cx = cx;
    t.cy = cy;
    t.rotation = rotation;
    // update works from the fields set above, so it has to come after all of them.
    t.update();
    return t;
}

ImageBox dataBox(ilImage* image) {
    return imageDataBounds(image);
}

} // namespace layertest
