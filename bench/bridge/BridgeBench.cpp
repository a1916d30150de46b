// Opening and saving a 4000 x 3000 PNG through the bridge program (a process
// per run, the raw pixel file between the two) beside the same work done by
// the codec service in this process. Counters: ours_ms (through the
// bridge), reference_ms (in process) and ratio = the in-process time / the
// bridge's (above 1: the bridge is faster). Before timing, the images both
// sides opened are compared, and the files both saved are opened again and
// compared with the saved picture; the first run of each side (the bridge
// program's first start) is printed beside the warm ones. Files live in a scratch folder that is
// also the private temporary folder's parent, removed at the end.

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using ktString::CString;
using ktString::IString;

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

ilImageRef gOpenedHere, gOpenedThroughBridge;
bool gFailed = false;

void openInProcess() {
    gOpenedHere = loadImageFileWithGdiplus(text(pathOf("picture.png")), nullptr, nullptr, true);
    gFailed |= !gOpenedHere;
}
void openThroughBridge() {
    gOpenedThroughBridge = requestOpenImage(text(pathOf("picture.png")), nullptr);
    gFailed |= !gOpenedThroughBridge;
}

ilImageRef& savedImage() {
    static ilImageRef image = picture();
    return image;
}
void saveInProcess() {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(savedImage().get(), false));
    CLSID png;
    gFailed |= !(bitmap && encoderClsidForFormat(Gdiplus::ImageFormatPNG, png) &&
                 bitmap->Save(text(pathOf("own.png")).asWChar(), &png) == Gdiplus::Ok);
}
void saveThroughBridge() {
    gFailed |=
        !requestSaveImage(savedImage().get(), text(pathOf("bridged.png")), CString("PNG"), nullptr);
}

/// The image's pixels as bytes of four channels, row after row, with its
/// size in front; empty for no image.
std::vector<uint8_t> pixelsOf(ilImage* image) {
    if (!image)
        return {};
    image->validate();
    const ilSize size = image->getSize();
    std::vector<uint8_t> out(8 + size_t(size.x) * size_t(size.y) * 4);
    std::memcpy(out.data(), &size.x, 4);
    std::memcpy(out.data() + 4, &size.y, 4);
    if (image->readRegion(0, 0, 0, size.x, size.y, 1, out.data() + 8, 0, 0, 0, size.x, size.y, 1,
                          nullptr) != 0)
        return {};
    return out;
}

/// Both sides opened the same pixels.
BenchComparison::Comparison sameOpened() {
    if (gFailed)
        return BenchComparison::Comparison::different("a side failed");
    const std::vector<uint8_t> a = pixelsOf(gOpenedThroughBridge.get()),
                               b = pixelsOf(gOpenedHere.get());
    if (a.empty() || a != b)
        return BenchComparison::Comparison::different("the opened pixels");
    return BenchComparison::Comparison::equal();
}

/// Both files, opened again in this process, hold the saved picture.
BenchComparison::Comparison sameSaved() {
    if (gFailed)
        return BenchComparison::Comparison::different("a side failed");
    const std::vector<uint8_t> want = pixelsOf(savedImage().get());
    for (const char* name : {"bridged.png", "own.png"}) {
        ilImageRef back = loadImageFileWithGdiplus(text(pathOf(name)), nullptr, nullptr, true);
        if (pixelsOf(back.get()) != want)
            return BenchComparison::Comparison::different(std::string(name) +
                                                          " does not hold the picture");
    }
    return BenchComparison::Comparison::equal();
}

// Each side once untimed (the first use, printed), both outputs compared,
// then ours and the reference in turn.
void compare(benchmark::State& state, void (*ours)(), void (*reference)(),
             BenchComparison::Comparison (*check)(), BenchComparison::FirstUse* firstUse) {
    setUp();
    gFailed = false;
    BenchComparison::runBesideReference(state, ours, reference, {check, firstUse, false});
    if (gFailed)
        state.SkipWithError("a side failed");
}

void BM_OpenPng(benchmark::State& state) {
    static BenchComparison::FirstUse firstUse;
    compare(state, openThroughBridge, openInProcess, sameOpened, &firstUse);
}
BENCHMARK(BM_OpenPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePng(benchmark::State& state) {
    static BenchComparison::FirstUse firstUse;
    compare(state, saveThroughBridge, saveInProcess, sameSaved, &firstUse);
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
