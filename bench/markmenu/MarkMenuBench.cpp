// One 20-ms repaint tick of the marking-menu popup: the 200 x 200 snapshot
// copied into the back buffer, the rubber band drawn over it and the picked
// item's 32 x 32 image drawn at the pen, beside memcpy of the same 160,000
// bytes (the copy alone, the least such a tick can cost: a bound, with no
// output to compare, printed as such). Prints the ratio (memcpy time /
// tick time: the tick's share spent beyond the plain copy is 1 - ratio).
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkRender.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include "bench/BesideReference.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 200;

struct Surface {
    Surface() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = kSide;
        info.bmiHeader.biHeight = kSide;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        auto* p = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
            p[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
};

void BM_RepaintTick(benchmark::State& state) {
    setenv("PLAT_BACKEND", "headless", 1);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    Surface snapshot, back;
    Gdiplus::Bitmap image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.SetPixel(x, y, Gdiplus::Color(255, 30, 200, 40));
    std::vector<uint8_t> from(size_t(kSide) * kSide * 4, 7), to(from.size());
    BenchComparison::runBesideReference(
        state,
        [&] {
            BitBlt(back.dc, 0, 0, kSide, kSide, snapshot.dc, 0, 0, SRCCOPY);
            ktWinMarkRender render(back.dc, 100, 100);
            render.drawLine(0.0f, 0.0f, 70.0f, 12.0f);
            render.drawImage(&image, 70.0f, 12.0f);
            benchmark::DoNotOptimize(back.bits);
        },
        [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        });
    // The copy is the least a tick costs, with no output of its own to
    // compare: a bound.
    state.counters["reference_bound"] = 1;
    Gdiplus::GdiplusShutdown(token);
}

} // namespace

BENCHMARK(BM_RepaintTick)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
