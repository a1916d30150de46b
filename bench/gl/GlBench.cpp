// platPresentRect of 512 x 512 and 1920 x 1080 on a headless GL window
// (EGL pbuffer read back into the window's backing store) beside a bare
// glReadPixels of the same rectangle; the ratio is glReadPixels' time / ours
// (above 1: we are faster). The read back is only part of the present (which
// also writes the backing store), so it bounds the work and nothing is
// compared; the row's label says so.
#include "Components/Platform/GL/OpenGL.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Windows.h"

#include "bench/PixmanComparison.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void BM_PresentRect(benchmark::State& state) {
    setenv("PLAT_BACKEND", "headless", 0);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GlBenchWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"GlBenchWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                  nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cDepthBits = 24;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        state.SkipWithError("no OpenGL");
        return;
    }
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RECT r{0, 0, w, h};
    for (auto _ : state)
        platPresentRect(dc, &r);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const int64_t n = state.iterations();
    double ours = BenchComparison::secondsFor(n, [&] { platPresentRect(dc, &r); });
    double reference = BenchComparison::secondsFor(n, [&] {
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    });
    state.SetItemsProcessed(n * w * h);
    state.counters["ratio_vs_glReadPixels"] = reference / ours;
    state.SetLabel("a bound: the read back alone");
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

BENCHMARK(BM_PresentRect)->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
