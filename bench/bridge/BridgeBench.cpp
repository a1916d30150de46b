// Opening and saving a 4000 x 3000 PNG through the bridge program (a process
// per run, the raw pixel file between the two) beside the same work done by
// the codec service in this process. Counters: ours_ms (through the
// bridge), reference_ms (in process) and ratio = the in-process time / the
// bridge's (above 1: the bridge is faster). Files live in a scratch folder that is also the private
// temporary folder's parent, removed at the end.

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

using ktString::CString;
using ktString::IString;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
std::string gFolder;

std::string pathOf(const char* name) {
    return gFolder + "/" + name;
}
IString text(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

// A picture with some structure, so that the encoder has work to do.
ilImageRef picture() {
    auto* image = new ilDKMemoryImg(ilSize(kWidth, kHeight, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef held(image);
    image->validate();
    auto* p = static_cast<uint8_t*>(image->getBuffer());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* q = p + (size_t(y) * kWidth + size_t(x)) * 4;
            q[0] = uint8_t(x / 16);
            q[1] = uint8_t(y / 12);
            q[2] = uint8_t((x ^ y) & 0xFF);
            q[3] = 255;
        }
    return held;
}

void setUp() {
    if (!gFolder.empty())
        return;
    char pattern[] = "/tmp/bridge-bench-XXXXXX";
    gFolder = ::mkdtemp(pattern);
    setenv("TMPDIR", gFolder.c_str(), 1);
    setBridgeExecutablePath(text(KT_BRIDGE_PROGRAM));
    (void)gdiplusStartup();
    ilImageRef image = picture();
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(image.get(), false));
    CLSID png;
    encoderClsidForFormat(Gdiplus::ImageFormatPNG, png);
    bitmap->Save(text(pathOf("picture.png")).asWChar(), &png);
}

bool openInProcess() {
    return bool(loadImageFileWithGdiplus(text(pathOf("picture.png")), nullptr, nullptr, true));
}
bool openThroughBridge() {
    return bool(requestOpenImage(text(pathOf("picture.png")), nullptr));
}

ilImageRef& savedImage() {
    static ilImageRef image = picture();
    return image;
}
bool saveInProcess() {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(savedImage().get(), false));
    CLSID png;
    return bitmap && encoderClsidForFormat(Gdiplus::ImageFormatPNG, png) &&
           bitmap->Save(text(pathOf("own.png")).asWChar(), &png) == Gdiplus::Ok;
}
bool saveThroughBridge() {
    return requestSaveImage(savedImage().get(), text(pathOf("bridged.png")), CString("PNG"),
                            nullptr);
}

template <class Ours, class Reference>
void compare(benchmark::State& state, Ours ours, Reference reference) {
    setUp();
    double oursTotal = 0.0, referenceTotal = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!ours())
            state.SkipWithError("the bridge program failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        oursTotal += seconds;
        start = Clock::now();
        if (!reference())
            state.SkipWithError("the codec service failed");
        referenceTotal += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["reference_ms"] = referenceTotal / n * 1e3;
    state.counters["ratio"] = oursTotal > 0 ? referenceTotal / oursTotal : 0.0;
}

void BM_OpenPng(benchmark::State& state) {
    compare(state, openThroughBridge, openInProcess);
}
BENCHMARK(BM_OpenPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePng(benchmark::State& state) {
    compare(state, saveThroughBridge, saveInProcess);
}
BENCHMARK(BM_SavePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gFolder.empty()) {
        const std::string command = "rm -rf '" + gFolder + "'";
        (void)!std::system(command.c_str());
    }
    return 0;
}
