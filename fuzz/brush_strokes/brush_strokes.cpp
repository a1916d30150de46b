// Brush stroke recordings over outside input: every input is loaded as a
// recording XML file and, when it loads, played onto a small canvas through
// the brush tool, as a test playback does. Properties: a load that fails
// leaves nothing recorded; a playback ends (the clock of the replay runs as
// fast as the input asks) with the canvas's one layer in place and no
// stroke left running once the last stroke is ended; nothing stays on the
// pending list.
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "fuzz/support/FuzzSupport.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBrushStrokesSide = 48;

std::vector<uint32_t> gBrushStrokesPixels(size_t(kBrushStrokesSide) * size_t(kBrushStrokesSide),
                                          0u);
ilDKMemoryImg* gBrushStrokesDisplay = nullptr;
char gBrushStrokesView;
int64_t gTicks = 0;

// Every reading of the clock is a second later: with the fastest speed each
// wait of a replay ends after one turn.
int64_t fastCounter() {
    gTicks += ktOS::counterFrequency();
    return gTicks;
}

PaintHostCallbacks brushStrokesHost() {
    PaintHostCallbacks t;
    t.defaultBackgroundColor = [] { return 0xFFFFFFFFu; };
    t.getScreenSize = [](int32_t* w, int32_t* h) { *w = *h = 64; };
    t.createLayerStackView = [](int32_t, ViewerParms*) -> PaintHostView {
        return &gBrushStrokesView;
    };
    t.getViewDisplay = [](PaintHostView) -> ilImage* { return gBrushStrokesDisplay; };
    t.getDisplayPixels = [](ilImage*) -> void* { return gBrushStrokesPixels.data(); };
    t.getDisplayImageSize = [](ilImage* image, int32_t* w, int32_t* h) {
        *w = image ? image->getWidth() : 0;
        *h = image ? image->getHeight() : 0;
    };
    t.startTimer = [](int32_t, PaintHostTimerCallback, void*) { return 1; };
    t.stopTimer = [](int32_t) {};
    return t;
}

int32_t gStack = -1;
std::unique_ptr<TpSketchViewController> gViewController;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    installBrushLibrary();
    PaintManager& manager = thePaintManager();
    manager.hostCallbacks() = brushStrokesHost();
    manager.bgrOrder = true;
    manager.setUndoSuspended(true);
    gBrushStrokesDisplay = new ilDKMemoryImg(gBrushStrokesPixels.data(),
                                             ilSize(kBrushStrokesSide, kBrushStrokesSide, 1, 4),
                                             DataType::UChar, DimensionOrder::Interleaved);
    gBrushStrokesDisplay->ref();
    gStack = manager.createStack(nullptr);
    manager.getStack(gStack)->addLayer(nullptr, nullptr, false, false, 0, false, 0, -2, false, 0,
                                       0, false);
    registerBrushTools();
    gViewController = std::make_unique<TpSketchViewController>();
    registerStrokeEvents();
    registerBrushAction();
    ktOS::setCounterForTesting(&fastCounter);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = ktFuzz::scratchFolder() + "/input.xml";
    KT_FUZZ_CHECK(ktFuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size)));
    ktActionManager& actions = ktActionManager::instance();
    actions.clearRecording();
    setCurrentBrushParameters(brushTemplate(1));
    const bool loaded =
        ktActionXMLDataFile::instance().loadRecording(ktString::IString(file.c_str(),
                                                                        ktString::UTF8));
    if (!loaded) {
        KT_FUZZ_CHECK(!actions.hasRecording());
        return 0;
    }
    actions.setSpeed(FLT_MAX);
    ktPlaybackResult result;
    (void)actions.play(result);
    actions.stopPlaying();

    PaintManager& manager = thePaintManager();
    // A recording cut inside a stroke leaves it running, as a pen held down.
    if (manager.isStrokeActive()) {
        manager.endStroke();
        manager.clearBusy();
    }
    KT_FUZZ_CHECK(!manager.isStrokeActive());
    KT_FUZZ_CHECK(manager.getCurrentStackHandle() == gStack);
    KT_FUZZ_CHECK(manager.getLayerCount(PaintManager::kCurrent) == 1);
    actions.clearRecording();
    KT_FUZZ_CHECK(actions.pendingCount() <= 1); // the brush tool's own recorder
    return 0;
}
