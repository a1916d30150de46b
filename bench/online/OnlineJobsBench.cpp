// What running an open or a save as a background job adds to the work
// itself: a document of one 100 x 100 layer and one of 4000 x 3000 pixels
// with ten layers (a painted 400 x 300 patch each), saved as the native
// layered TIFF and opened again, each through the job (the worker thread,
// the UI thread's polling every 100 ms, the temporary file moved into
// place) beside the image file manager's own save or load of the same
// stack and file.
//
// Counters: ours_ms the job, reference_ms the direct call, ratio the
// direct call's time over the job's (below 1: the job costs more),
// added_ms the difference per run: the latency the job adds.
// Before timing, after one run of each side, the outputs are compared: the
// two saved files byte for byte, the two opened pictures pixel for pixel
// (compared: equal); a difference stops the row.

#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Application/Online/TpThreadedTaskOpenFile.h"
#include "Application/Online/TpThreadedTaskSaveFile.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Layer stacks without views: a stack's canvas is the document's.
class BenchStacks : public PaintCoreContext {
public:
    LayerStack* resolveStack(int32_t* stackHandle) override {
        const auto found = slots.find(*stackHandle);
        return found == slots.end() ? nullptr : found->second;
    }
    void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) override {
        *position = -1;
        for (auto& [handle, stack] : slots) {
            *stackHandle = handle;
            *position = stack->indexOfHandle(layerHandle);
            if (*position != -1)
                return;
        }
    }
    bool isStrokeActive() override { return false; }
    bool wholeStrokeActive() override { return false; }
    int32_t shapeMode() override { return 0; }
    bool isNavigating() override { return false; }
    void emitLayersChanged(bool) override {}
    const PaintHostCallbacks& host() override { return table; }

    LayerStack* stack(int32_t handle) {
        auto found = slots.find(handle);
        if (found != slots.end())
            return found->second;
        auto* made = new LayerStack(handle, nullptr);
        made->ref();
        slots[handle] = made;
        return made;
    }

    PaintHostCallbacks table;
    std::map<int32_t, LayerStack*> slots;
};

BenchStacks& stacks() {
    static BenchStacks* context = [] {
        auto* made = new BenchStacks;
        (void)setPaintCoreContext(made);
        return made;
    }();
    return *context;
}

ktLayeredDocument makeDocument(int32_t width, int32_t height, int32_t layers, int32_t patchWidth,
                               int32_t patchHeight) {
    ktLayeredDocument document;
    document.width = width;
    document.height = height;
    ktString::CString error;
    for (int32_t i = 0; i < layers; ++i) {
        ktDocumentLayer layer;
        layer.name = ("Patch " + std::to_string(i)).c_str();
        (void)layer.image.allocate(patchWidth, patchHeight, 4, error);
        layer.image.x = (width - patchWidth) * i / std::max(layers - 1, 1);
        layer.image.y = (height - patchHeight) * i / std::max(layers - 1, 1);
        for (size_t p = 0; p < layer.image.pixels.size(); p += 4) {
            const size_t k = p / 4;
            layer.image.pixels[p + 0] = uint8_t(k * 7 + size_t(i) * 31);
            layer.image.pixels[p + 1] = uint8_t(k / 3);
            layer.image.pixels[p + 2] = uint8_t(200 - i * 9);
            layer.image.pixels[p + 3] = 255;
        }
        document.layers.push_back(std::move(layer));
    }
    document.currentLayer = layers - 1;
    return document;
}

std::string scratch(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bench-online-" + std::to_string(::getpid()) +
           "-" + name;
}

ktString::IString u8(const std::string& path) {
    return ktString::IString(path.c_str(), ktString::UTF8);
}

// A document in stack `handle` and the picture its save is given.
struct Source {
    int32_t handle;
    int32_t width, height;
    ilImageRef picture;
    ImageFileInfo info;
};

Source& source(int32_t which) {
    static std::map<int32_t, Source> made;
    auto found = made.find(which);
    if (found != made.end())
        return found->second;
    const bool large = which == 1;
    const ktLayeredDocument document =
        large ? makeDocument(4000, 3000, 10, 400, 300) : makeDocument(100, 100, 1, 100, 100);
    Source s{10 + which, document.width, document.height, ilImageRef(), ImageFileInfo()};
    ktString::CString error;
    (void)ktStackDocument::replaceLayers(*stacks().stack(s.handle), document, error);
    auto* picture = new ilDKMemoryImg(ilSize(s.width, s.height, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved);
    s.picture = ilImageRef(picture);
    (void)picture->validate();
    s.info.width = s.width;
    s.info.height = s.height;
    return made.emplace(which, s).first->second;
}

void saveThroughJob(Source& s, const std::string& path) {
    TpThreadedTaskSaveFile job(s.picture.get(), s.handle, &s.info,
                               TpThreadedTaskSaveFile::makeTemporaryPath(u8(path)), u8(path),
                               ktString::CString(".tif"), false);
    if (job.execute() != 0 || !job.succeeded())
        std::fprintf(stderr, "the save job failed\n");
}

void saveDirectly(Source& s, const std::string& path) {
    if (!ktImageFileManager::instance()->save(s.picture.get(), s.handle, &s.info, u8(path),
                                              ktString::CString(".tif"), false, nullptr))
        std::fprintf(stderr, "the direct save failed\n");
}

void addLatency(benchmark::State& state) {
    if (state.counters.count("ours_ms") && state.counters.count("reference_ms"))
        state.counters["added_ms"] =
            double(state.counters["ours_ms"]) - double(state.counters["reference_ms"]);
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of a picture, 4 bytes each, row after row.
std::vector<uint32_t> pixelsOf(const ilImageRef& image) {
    std::vector<uint32_t> pixels;
    if (!image)
        return pixels;
    const int32_t w = image->getWidth(), h = image->getHeight();
    pixels.assign(size_t(w) * size_t(h), 0u);
    ilDKMemoryImg out(pixels.data(), ilSize(w, h, 1, 4), DataType::UChar,
                      DimensionOrder::Interleaved);
    (void)out.copyRegionFrom(0, 0, 0, w, h, 1, image.get(), 0, 0, 0, nullptr, true);
    return pixels;
}

void BM_Save(benchmark::State& state) {
    Source& s = source(int32_t(state.range(0)));
    const std::string ours = scratch("ours.tif"), reference = scratch("reference.tif");
    BenchComparison::Honesty honesty;
    honesty.compare = [&] {
        const std::vector<char> a = bytesOf(ours), b = bytesOf(reference);
        if (a.empty() || b.empty())
            return BenchComparison::Comparison::different("a save wrote nothing");
        if (a.size() != b.size())
            return BenchComparison::Comparison::different("the saved files' sizes differ");
        return BenchComparison::compareBytes(a.data(), b.data(), a.size(), 0);
    };
    BenchComparison::runBesideReference(
        state, [&] { saveThroughJob(s, ours); }, [&] { saveDirectly(s, reference); }, honesty);
    addLatency(state);
    std::remove(ours.c_str());
    std::remove(reference.c_str());
}

void BM_Open(benchmark::State& state) {
    Source& s = source(int32_t(state.range(0)));
    const std::string file = scratch("open.tif");
    saveDirectly(s, file);
    LayerStack* into = stacks().stack(20);
    (void)into;
    // Each side's last picture, compared after the first run of each.
    ilImageRef oursOpened, referenceOpened;
    BenchComparison::Honesty honesty;
    honesty.compare = [&] {
        const std::vector<uint32_t> a = pixelsOf(oursOpened), b = pixelsOf(referenceOpened);
        if (a.empty() || b.empty())
            return BenchComparison::Comparison::different("an open gave no picture");
        if (oursOpened.get() == referenceOpened.get())
            return BenchComparison::Comparison::different("both opens gave one picture");
        if (oursOpened->getWidth() != referenceOpened->getWidth() || a.size() != b.size())
            return BenchComparison::Comparison::different("the opened pictures' sizes differ");
        return BenchComparison::compareBytes(a.data(), b.data(), a.size() * 4, 0);
    };
    BenchComparison::runBesideReference(
        state,
        [&] {
            TpThreadedTaskOpenFile job(u8(file), 20, ktString::CString(), false, nullptr);
            if (job.execute() != 0 || !job.image())
                std::fprintf(stderr, "the open job failed\n");
            oursOpened = job.image();
        },
        [&] {
            ilImageRef image;
            bool readOnly = false;
            (void)ktImageFileManager::instance()->load(image, u8(file), 20, ktString::CString(),
                                                       readOnly, nullptr, nullptr);
            if (!image)
                std::fprintf(stderr, "the direct open failed\n");
            referenceOpened = image;
        },
        honesty);
    addLatency(state);
    std::remove(file.c_str());
}

} // namespace

// Argument: 0 the 100 x 100 document, 1 the 4000 x 3000 one of ten layers.
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // No window may own the progress dialog here: the job waits by polling.
    setenv("PLAT_BACKEND", "headless", 1);
    if (gdiplusStartup() != Gdiplus::Ok)
        return 1;
    LayerStack::screenBuffer.reset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
