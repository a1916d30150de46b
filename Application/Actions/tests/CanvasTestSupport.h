#pragma once

#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class Layer;
class LayerStack;
class PntUndoDatabase;
class PaintManager;
class ilDKMemoryImg;
class ilImage;
namespace ktUndo {
class Group;
class Manager;
} // namespace ktUndo

/// Tests of the commands that change a canvas through the process's paint
/// manager: a host whose view shows one memory image that the canvas hooks
/// resize, a real paint undo list feeding a real undo manager, and a view
/// controller that notes what it is asked.
namespace canvastest {

/// What the fake canvas view controller was asked.
struct FakeView {
    bool held = false;
    int32_t refits = 0;
    int32_t refitsWhileHeld = 0;
    int32_t redraws = 0;
    int32_t actualSizes = 0;
    int32_t zoomsToFit = 0;
    int32_t height = 600;
    bool skipNextRedraw = false;
    std::vector<std::string> calls;
};

/// The view controller of the running test.
FakeView& fakeView();

/// The host of the paint manager: the view of every stack shows one memory
/// image of the canvas size.
class FakeCanvasHost {
public:
    FakeCanvasHost();
    ~FakeCanvasHost();
    FakeCanvasHost(const FakeCanvasHost&) = delete;
    FakeCanvasHost& operator=(const FakeCanvasHost&) = delete;

    /// The view image becomes one of another size (its pixels cleared).
    void resizeView(int32_t width, int32_t height);

    PaintHostCallbacks table;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::vector<std::vector<uint32_t>> retired;
    ilDKMemoryImg* image = nullptr;

    static FakeCanvasHost* active;
};

class CanvasTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A new stack made current, its view width x height, with `layers`
    /// empty layers (the last one current); its handle.
    int32_t newCanvas(int32_t width, int32_t height, int layers = 1);
    /// The layer at a position of the current stack.
    Layer* layerAt(int32_t position) const;
    /// The current stack's canvas bounds.
    ImageBox canvas() const;
    /// The names of the undo manager's groups, oldest first.
    std::vector<std::string> groupNames() const;
    ktUndo::Group* newestGroup() const;
    /// Undoes, resp. redoes, one step through the "Undo" and "Redo" actions.
    void undo();
    void redo();

    PaintManager& paint() const;

    actionstest::HookScope scope;
    FakeCanvasHost host;
    ktUndo::Manager* undoManager = nullptr;
    int32_t modified = 0;

private:
    PaintHostCallbacks previousHost_;
    PntUndoDatabase* previousDatabase_ = nullptr;
};

/// Fills a box of a 4-channel image with a packed pixel (red low).
void fillBox(ilImage* image, const ImageBox& box, uint32_t value);
/// One pixel of a 4-channel image, packed.
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y);
/// The layer's pixel at a point of the stack (its offset taken off).
uint32_t stackPixel(Layer* layer, int32_t x, int32_t y);

} // namespace canvastest
