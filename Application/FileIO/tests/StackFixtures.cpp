/*
 * Provides a paint manager that runs without a host application, with stacks in numbered slots and
 * views backed by plain memory. createStack records the canvas size, and the view callback reads
 * it when a stack asks for its view. The callbacks capture nothing and find their data through the
 * active pointer, so a FakeStacks must exist while they are in use. StackTest installs the manager
 * before a test and releases the stacks before putting the previous one back.
 */
#include "Application/FileIO/tests/StackFixtures.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

namespace fixtures {

FakeStacks* FakeStacks::active = nullptr;

namespace {

FakeStacks& fake() {
    return *FakeStacks::active;
}

FakeStacks::View* viewOfImage(ilImage* image) {
    for (auto& [handle, view] : fake().views)
        if (view->image == image)
            return view.get();
    return nullptr;
}

} // namespace

FakeStacks::FakeStacks() {
    active = this;
    table.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    table.getScreenSize = [](int32_t* w, int32_t* h) {
        *w = 64;
        *h = 48;
    };
    table.createLayerStackView = [](int32_t handle, ViewerParms*) -> PaintHostView {
        auto view = std::make_unique<View>();
        const int32_t w = fake().nextWidth, h = fake().nextHeight;
        view->pixels.assign(size_t(w) * size_t(h), 0u);
        // The image gets the address of the same buffer that getDisplayPixels hands out, so the
        // vector must not be resized afterwards.
        view->image = new ilDKMemoryImg(view->pixels.data(), ilSize(w, h, 1, 4), DataType::UChar,
                                        DimensionOrder::Interleaved);
        view->image->ref();
        // Taken before the move below, which leaves the local pointer empty; the view itself stays
        // at its address.
        View* token = view.get();
        fake().views[handle] = std::move(view);
        return token;
    };
    table.getViewDisplay = [](PaintHostView view) -> ilImage* {
        return static_cast<View*>(view)->image;
    };
    table.getDisplayPixels = [](ilImage* image) -> void* {
        View* view = viewOfImage(image);
        return view ? view->pixels.data() : nullptr;
    };
    table.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
}

FakeStacks::~FakeStacks() {
    for (auto& [handle, stack] : slots)
        stack->unref();
    for (auto& [handle, view] : views)
        view->image->unref();
    if (active == this)
        active = nullptr;
}

// Handle -2 means the current stack and is replaced with the real handle for the caller. An unused
// slot gives null.
LayerStack* FakeStacks::resolveStack(int32_t* stackHandle) {
    if (*stackHandle == -2)
        *stackHandle = currentHandle;
    const auto found = slots.find(*stackHandle);
    return found == slots.end() ? nullptr : found->second;
}

void FakeStacks::locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) {
    *position = -1;
    for (auto& [handle, stack] : slots) {
        *stackHandle = handle;
        *position = stack->indexOfHandle(layerHandle);
        if (*position != -1)
            return;
    }
}

LayerStack* FakeStacks::createStack(int32_t handle, int32_t width, int32_t height) {
    // Set before the stack is constructed, because the view callback takes its size from here.
    nextWidth = width;
    nextHeight = height;
    auto* stack = new LayerStack(handle, nullptr);
    stack->ref();
    slots[handle] = stack;
    currentHandle = handle;
    return stack;
}

void StackTest::SetUp() {
    previous_ = setPaintCoreContext(&stacks);
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
}

void StackTest::TearDown() {
    for (auto& [handle, stack] : stacks.slots)
        stack->unref();
    // Emptied so that the FakeStacks destructor does not release the same stacks again.
    stacks.slots.clear();
    LayerStack::screenBuffer.reset();
    LayerStack::screenWidth = LayerStack::screenHeight = 0;
    setPaintCoreContext(previous_);
}

} // namespace fixtures
