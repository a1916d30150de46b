#pragma once

// Layer stacks for the tests that load files into stacks and save them:
// a paint manager of numbered stacks, each shown by a view whose display
// is the canvas.

#include "Components/PaintCore/Memory/PaintCoreContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class LayerStack;
class ilImage;

namespace fixtures {

/// The paint manager of the stacks under test: stacks live in numbered
/// slots; each has a view of its own whose display image, and so its
/// canvas, has the size given when the stack was made.
class FakeStacks : public PaintCoreContext {
public:
    FakeStacks();
    ~FakeStacks() override;

    LayerStack* resolveStack(int32_t* stackHandle) override;
    void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) override;
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }

    /// A stack in slot `handle` with a canvas of width x height; the slot
    /// holds one reference and the stack becomes current.
    LayerStack* createStack(int32_t handle, int32_t width, int32_t height);

    struct View {
        std::vector<uint32_t> pixels;
        ilImage* image = nullptr;
    };

    PaintHostCallbacks table;
    std::map<int32_t, LayerStack*> slots;
    std::map<int32_t, std::unique_ptr<View>> views;
    int32_t currentHandle = -1;
    int32_t nextWidth = 0, nextHeight = 0;

    static FakeStacks* active;
};

/// Installs a FakeStacks for each test and leaves the stacks' shared
/// screen buffer as it found none.
class StackTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakeStacks stacks;

private:
    PaintCoreContext* previous_ = nullptr;
};

} // namespace fixtures
