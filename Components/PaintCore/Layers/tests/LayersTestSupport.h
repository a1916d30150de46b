#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

namespace layertest {

/// Opaque colours as the stacks store them (0xAABBGGRR), shared by the tests.
inline constexpr uint32_t kRed = 0xff0000ffu;
inline constexpr uint32_t kGreen = 0xff00ff00u;
inline constexpr uint32_t kBlue = 0xffff0000u;
inline constexpr uint32_t kBlack = 0xff000000u;
inline constexpr uint32_t kWhite = 0xffffffffu;

/// A paint manager and host for the stacks under test: stacks live in
/// numbered slots, views are counted tokens, the view image is a memory
/// image over a buffer of its own, and every notification is recorded.
class FakePaintCore : public PaintCoreContext {
public:
    FakePaintCore();
    ~FakePaintCore() override;

    LayerStack* resolveStack(int32_t* stackHandle) override;
    void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) override;
    bool isStrokeActive() override { return strokeActive; }
    bool wholeStrokeActive() override { return wholeStroke; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return navigating; }
    int32_t stackDisplayOption() override { return displayOption; }
    void emitLayersChanged(bool flag) override { signalled.push_back(flag); }
    const PaintHostCallbacks& host() override { return table; }
    /// The box of the stack that holds the layer, in the layer's
    /// coordinates, as the paint manager answers it.
    ImageBox layerCanvasBox(int32_t layerHandle) override;
    void stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                           int32_t stackHandle) override;

    /// A stack for slot `handle` through the view constructor; the slot
    /// holds one reference and the stack becomes current.
    LayerStack* createStack(int32_t handle);
    void dropStacks();

    PaintHostCallbacks table;
    std::map<int32_t, LayerStack*> slots;
    int32_t currentHandle = -1;

    uint32_t paper = 0xFF336699u; // alpha ff, blue 33, green 66, red 99
    int32_t screenWidth = 40, screenHeight = 30;
    int32_t viewWidth = 24, viewHeight = 16;
    std::vector<uint32_t> viewPixels;
    std::vector<std::vector<uint32_t>> retiredPixels;
    ilDKMemoryImg* viewImage = nullptr;
    int32_t viewsCreated = 0, retained = 0, released = 0;
    int32_t lastCreateHandle = -1;
    ViewerParms* lastCreateParms = nullptr;
    std::vector<bool> listChanged; ///< host entry 36
    std::vector<bool> signalled;   ///< the layer-list-changed signal
    std::vector<int32_t> redrawRequests;
    int32_t redrawCancels = 0;

    // The paint manager's state as the test sets it.
    bool strokeActive = false;
    bool wholeStroke = false;
    bool navigating = false;
    int32_t displayOption = 0;

    // Host entries of the display.
    int32_t stackEdits = 0;          ///< entry 1
    int32_t repaints = 0;            ///< entry 14
    int32_t presented = 0;           ///< entry 38
    bool viewRepaintsItself = false; ///< answer of entry 64
    std::vector<bool> viewOptions;   ///< entry 35
    ilImage* lastViewOptionImage = nullptr;
    ViewerParms* lastViewerParms = nullptr; ///< entry 25
    float displayScales[4] = {1, 1, 1, 1};  ///< answers of entry 33
    int32_t displayOffsets[4] = {0, 0, 0, 0};

    /// Replaces the view image by one of another size (its own pixels).
    void resizeView(int32_t width, int32_t height);

    static FakePaintCore* active;
};

/// Installs a FakePaintCore for each test, leaves the shared screen buffer
/// as it found none, and fails a test that trips the paged store's checks.
class LayersTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakePaintCore core;

private:
    PaintCoreContext* previous_ = nullptr;
};

/// A test with one stack (slot 2) made for it.
class OneStackTest : public LayersTest {
protected:
    void SetUp() override;

    /// addLayers on the stack.
    std::vector<Layer*> build(const char* kinds);

    LayerStack* stack = nullptr;
};

/// A layer that answers "shape layer".
class ShapeLikeLayer : public Layer {
public:
    using Layer::Layer;
    bool isShapeLayer() const override { return true; }
};

/// A new layer (count 0) of the kind over a new smart image of 4 channels
/// (1 for masks and stencils); flags 0xA1 unless given.
Layer* makeLayer(bool mask = false, bool stencil = false, uint32_t flags = 0xA1);
/// A new paint layer (count 0) that answers "shape layer".
Layer* makeShapeLayer();
/// Inserts at the top of the stack, takes the stack's reference and makes
/// the layer current.
Layer* addLayer(LayerStack& stack, Layer* layer);
/// Adds layers at the top from the letters, bottom first ('P' paint, 'M'
/// mask, 'S' stencil); the last becomes current.
std::vector<Layer*> addLayers(LayerStack& stack, const char* kinds);
/// Makes the box (stack coordinates) the only selected part: everything
/// masked, then the box unmasked.
void selectOnly(LayerStack& stack, const ImageBox& box);
/// A new smart image of 1 or 4 channels holding the value over the box.
ilImageRef filledImage(int32_t channels, const ImageBox& box, uint32_t value);
/// Every channel of a packed pixel scaled by k / 256, as the blend kernels
/// multiply.
uint32_t scaledPixel(uint32_t pixel, uint32_t k);
/// Fills a box of an image with a packed 4-channel pixel (or byte).
void fillBox(ilImage* image, const ImageBox& box, uint32_t value);
/// Reads one pixel as a packed value (one byte for 1-channel images).
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y);
/// A view transform of those values, its derived fields updated.
CanvasTransform makeTransform(float tx, float ty, float sx, float sy, float cx, float cy,
                              float rotation);
/// The box of valid data of an image.
ImageBox dataBox(ilImage* image);

} // namespace layertest
