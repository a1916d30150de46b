// Pen samples over outside input: any float values, as a wild tablet
// report, an extreme view or a hand-edited recording hands them to the
// paint manager. The first byte picks the interpolation and whether the
// samples come one by one or as runs; every 24 bytes after it are one
// sample's x, y, radius, opacity, aspect and rotation, bit for bit.
// Properties: every call returns (a sample far off the canvas costs no
// more than one at its edge, one that is no number is ignored), the stroke
// ends, and the canvas keeps its one layer.
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kStrokePointsSide = 48;

std::vector<uint32_t> gStrokePointsPixels(size_t(kStrokePointsSide) * size_t(kStrokePointsSide),
                                          0u);
ilDKMemoryImg* gStrokePointsDisplay = nullptr;
char gStrokePointsView;

PaintHostCallbacks strokePointsHost() {
    PaintHostCallbacks t;
    t.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    t.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
    t.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView {
        return &gStrokePointsView;
    };
    t.getViewDisplay = [](PaintHostView) -> ilImage* { return gStrokePointsDisplay; };
    t.getDisplayPixels = [](ilImage*) -> void* { return gStrokePointsPixels.data(); };
    t.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
    t.startTimer = [](int32_t, PaintHostTimerCallback, void*) { return 1; };
    t.stopTimer = [](int32_t) {};
    return t;
}

float floatFrom(ktFuzz::Input& in) {
    const uint32_t bits = in.u32();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    installBrushLibrary();
    PaintManager& manager = thePaintManager();
    manager.hostCallbacks() = strokePointsHost();
    manager.setUndoSuspended(true);
    gStrokePointsDisplay = new ilDKMemoryImg(gStrokePointsPixels.data(),
                                             ilSize(kStrokePointsSide, kStrokePointsSide, 1, 4),
                                             DataType::UChar, DimensionOrder::Interleaved);
    gStrokePointsDisplay->ref();
    const int32_t stack = manager.createStack(nullptr);
    manager.getStack(stack)->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0, 0,
                                      false);
    PaintParams params;
    params.radiusMin = 1;
    params.radiusMax = 8;
    params.opacityMin = params.opacityMax = 1;
    params.color = ktColor(1, 0, 0, 1);
    manager.setPaintParams(params, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    const uint8_t setup = in.u8();
    PaintManager& manager = thePaintManager();
    StrokeSettings settings = *manager.getStrokeSettings();
    settings.interpolation = setup & 3;
    manager.setStrokeSettings(settings);
    const bool runs = (setup & 4) != 0;

    manager.beginStroke();
    KT_FUZZ_CHECK(manager.isStrokeActive());
    while (in.left() >= 24) {
        const float x = floatFrom(in), y = floatFrom(in), radius = floatFrom(in);
        const float opacity = floatFrom(in), aspect = floatFrom(in), rotation = floatFrom(in);
        if (runs) {
            const float positions[2][2] = {{x, y}, {y, x}};
            manager.addStrokePoints(positions, 2, radius, opacity, aspect, rotation);
        } else {
            manager.addStrokePoint(x, y, radius, opacity, aspect, rotation);
        }
    }
    manager.endStroke();
    KT_FUZZ_CHECK(!manager.isStrokeActive());
    KT_FUZZ_CHECK(manager.getLayerCount(PaintManager::kCurrent) == 1);
    return 0;
}
