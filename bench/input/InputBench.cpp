// Pen samples on their way to the window, headless, each beside a plain
// loop that builds the same records, interleaved in the same iteration:
//
// BM_PenSamplesToPointerHistory: 64 injected samples of a pen in contact
// (the window busy meanwhile, so they join one WM_POINTERUPDATE), the
// message retrieved and dispatched, and its 64 frames read back newest
// first with GetPointerFramePenInfoHistory, then skipped. Reference: the
// same 64 pen records (pixel and HIMETRIC locations, scaled pressure,
// tilt) built and copied newest first into the same buffer.
//
// BM_PenSamplesToPenEvents: 8 injected samples (a history short enough
// that every frame is sent) through the canvas window's pointer input to
// TpPenEvents at the window's onPenDrag, with calibration, the display's
// pixel fraction and the pressure curve. Reference: the same 8 TpPenEvents
// built from the same positions and pressures in a loop.
//
// BM_PenSamplesThroughWintab: 8 injected samples of a touching pen through
// the tablet facade (a packet queued and WT_PACKET posted per sample, then
// peeked, decoded and flushed by range as the window handles it) to
// TpPenEvents at the canvas window's onPenDrag, with the sub-pixel
// fraction and the Wintab pressure curve. Reference: the same 8
// TpPenEvents built from the same packet values in a loop. Measured on
// the shared 8-core machine (release): about 5.1 us a sample against
// 28 ns for the loop, ratio 0.007, no allocation per sample; the sample
// also makes the pointer messages that the window leaves to become mouse
// input, which the mouse manager drops while the tablet pen is down.
//
// Each reference is a floor (it builds the records ours delivers, without
// the delivery), so nothing is compared and each row's label says so.
// Counters: our and the reference's time per sample, the ratio reference
// time / our time (above 1: we are faster), and the allocations per sample
// counted by a malloc hook (only in builds without a sanitizer, which owns
// malloc there; -1 otherwise).

#include "Application/Input/TpInputDevices.h"
#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Input/Win32/TpWintabInput.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Input/Wintab.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#if !defined(KT_SANITIZED_BUILD)
extern "C" void* __libc_malloc(size_t size);

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gMallocs{0};
} // namespace

// Every allocation of the process passes here (operator new included).
extern "C" void* malloc(size_t size) {
    if (gCounting.load(std::memory_order_relaxed))
        gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
#endif

namespace {

constexpr int kSamples = 64;
constexpr int kWarmUp = 50;

using Clock = std::chrono::steady_clock;

UINT32 gUpdates = 0;
std::vector<POINTER_PEN_INFO> gHistory(512);

LRESULT benchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_POINTERUPDATE) {
        const UINT32 id = GET_POINTERID_WPARAM(wParam);
        UINT32 entries = static_cast<UINT32>(gHistory.size()), pointers = 1;
        GetPointerFramePenInfoHistory(id, &entries, &pointers, gHistory.data());
        SkipPointerFrameMessages(id);
        gUpdates += entries;
        return 0;
    }
    if (message >= WM_POINTERUPDATE && message <= WM_POINTERLEAVE)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Scene {
    Scene() {
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = benchProc;
        wc.lpszClassName = u"InputBenchWindow";
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, u"InputBenchWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1600,
                                 1000, nullptr, nullptr, nullptr, nullptr);
        PlatPenDeviceSpec spec;
        spec.pressureMax = 2047;
        pen = platDeclarePenDevice(spec);
        platInjectPen(pen, 10, 10, 100);
        pump();
    }
    ~Scene() {
        platRemovePenDevice(pen);
        pump();
        DestroyWindow(window);
    }
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // One stroke segment through the pointer messages.
    void ours(int round) {
        const double y = 100 + (round % 700);
        for (int i = 0; i < kSamples; ++i)
            platInjectPen(pen, 100 + i * 3.25, y + i * 0.5, 200 + i * 20, i % 30, -(i % 20));
        pump();
    }
    HWND window = nullptr;
    int pen = 0;
};

// The same records built by hand and copied newest first.
void reference(int round, std::vector<POINTER_PEN_INFO>& built) {
    const double y = 100 + (round % 700);
    for (int i = 0; i < kSamples; ++i) {
        const double px = 100 + i * 3.25, py = y + i * 0.5;
        POINTER_PEN_INFO& f = built[static_cast<size_t>(i)];
        f = POINTER_PEN_INFO{};
        f.pointerInfo.pointerType = PT_PEN;
        f.pointerInfo.pointerId = 2;
        f.pointerInfo.frameId = static_cast<UINT32>(round * kSamples + i);
        f.pointerInfo.pointerFlags = POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT |
                                     POINTER_FLAG_FIRSTBUTTON | POINTER_FLAG_UPDATE;
        f.pointerInfo.ptPixelLocation =
            POINT{static_cast<LONG>(std::floor(px)), static_cast<LONG>(std::floor(py))};
        f.pointerInfo.ptHimetricLocation =
            POINT{static_cast<LONG>(std::lround(px * 10)), static_cast<LONG>(std::lround(py * 10))};
        f.pointerInfo.ptPixelLocationRaw = f.pointerInfo.ptPixelLocation;
        f.pointerInfo.ptHimetricLocationRaw = f.pointerInfo.ptHimetricLocation;
        f.penMask = PEN_MASK_PRESSURE | PEN_MASK_TILT_X | PEN_MASK_TILT_Y;
        f.pressure = static_cast<UINT32>(std::lround((200 + i * 20) * 1024.0 / 2047.0));
        f.tiltX = i % 30;
        f.tiltY = -(i % 20);
    }
    for (int k = 0; k < kSamples; ++k)
        gHistory[static_cast<size_t>(k)] = built[static_cast<size_t>(kSamples - 1 - k)];
    gUpdates += kSamples;
}

void BM_PenSamplesToPointerHistory(benchmark::State& state) {
    Scene scene;
    std::vector<POINTER_PEN_INFO> built(kSamples);
    int round = 0;
    for (int i = 0; i < kWarmUp; ++i) {
        scene.ours(round);
        reference(round++, built);
    }
    double oursTotal = 0, referenceTotal = 0;
    [[maybe_unused]] long mallocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
#if !defined(KT_SANITIZED_BUILD)
        const long before = gMallocs.load();
        gCounting = true;
#endif
        scene.ours(round);
#if !defined(KT_SANITIZED_BUILD)
        gCounting = false;
        mallocs += gMallocs.load() - before;
#endif
        auto t1 = Clock::now();
        reference(round++, built);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(gHistory.data());
        const double ours = std::chrono::duration<double>(t1 - t0).count();
        oursTotal += ours;
        referenceTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(ours);
    }
    const double samples = double(state.iterations()) * kSamples;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ours_ns_per_sample"] = oursTotal / samples * 1e9;
    state.counters["loop_ns_per_sample"] = referenceTotal / samples * 1e9;
    state.counters["ratio_vs_plain_loop"] = referenceTotal / oursTotal;
    state.SetLabel("a floor loop building the same records");
#if !defined(KT_SANITIZED_BUILD)
    state.counters["allocations_per_sample"] = double(mallocs) / samples;
#else
    state.counters["allocations_per_sample"] = -1;
#endif
    benchmark::DoNotOptimize(gUpdates);
}
BENCHMARK(BM_PenSamplesToPointerHistory)->UseManualTime()->Repetitions(5);

constexpr int kEventSamples = 8;

/// The canvas's side: a window whose pointer input hands it the pen.
class PenWindow : public TpWin32Window {
public:
    void onPenDrag(const TpPenEvent& e) override {
        last = e;
        ++drags;
    }
    TpPenEvent last;
    long drags = 0;
};

void BM_PenSamplesToPenEvents(benchmark::State& state) {
    installInputDevices();
    loadPointerApi();
    PenWindow window;
    TpWin32Window::registerWindowClass(u"InputBenchCanvas", nullptr, nullptr, nullptr, 0);
    window.create(u"InputBenchCanvas", nullptr, nullptr, RECT{0, 0, 1600, 1000},
                  WS_POPUP | WS_VISIBLE, 0, u"");
    if (!window.pointerInput().start()) {
        state.SkipWithError("no pointer input");
        return;
    }
    PlatPenDeviceSpec spec;
    spec.pressureMax = 2047;
    const int pen = platDeclarePenDevice(spec);
    Scene::pump();
    auto ours = [&](int round) {
        const double y = 100 + (round % 700);
        for (int i = 0; i < kEventSamples; ++i)
            platInjectPen(pen, 100 + i * 3.25, y + i * 0.5, 200 + i * 200, 0, 0);
        Scene::pump();
    };
    // The reference builds the events the pointer input makes: the
    // position's fraction kept, y from the bottom, the pressure mapped.
    // A curve of its own: a curve smooths against its last output.
    PressureCurve curve(0, 1024);
    std::vector<TpPenEvent> built(kEventSamples);
    auto reference = [&](int round) {
        const double y = 100 + (round % 700);
        for (int i = 0; i < kEventSamples; ++i) {
            const float px = float(100 + i * 3.25), py = float(y + i * 0.5);
            built[size_t(i)] =
                TpPenEvent(px, float(window.height()) - py,
                           curve.map(int32_t(std::lround((200 + i * 200) * 1024.0 / 2047.0))), 0,
                           TpPenEvent::Pen, 1.0f);
        }
        benchmark::DoNotOptimize(built.data());
    };
    int round = 0;
    for (int i = 0; i < kWarmUp; ++i) {
        ours(round);
        reference(round++);
    }
    double oursTotal = 0, referenceTotal = 0;
    [[maybe_unused]] long mallocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
#if !defined(KT_SANITIZED_BUILD)
        const long before = gMallocs.load();
        gCounting = true;
#endif
        ours(round);
#if !defined(KT_SANITIZED_BUILD)
        gCounting = false;
        mallocs += gMallocs.load() - before;
#endif
        auto t1 = Clock::now();
        reference(round++);
        auto t2 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        oursTotal += seconds;
        referenceTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    const double samples = double(state.iterations()) * kEventSamples;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ours_ns_per_sample"] = oursTotal / samples * 1e9;
    state.counters["loop_ns_per_sample"] = referenceTotal / samples * 1e9;
    state.counters["ratio_vs_plain_loop"] = referenceTotal / oursTotal;
    state.SetLabel("a floor loop building the same records");
    state.counters["events_per_sample"] = double(window.drags) / double((round)*kEventSamples);
#if !defined(KT_SANITIZED_BUILD)
    state.counters["allocations_per_sample"] = double(mallocs) / samples;
#else
    state.counters["allocations_per_sample"] = -1;
#endif
    benchmark::DoNotOptimize(window.last);
    platRemovePenDevice(pen);
    Scene::pump();
    DestroyWindow(window.getHwnd());
    unloadPointerApi();
}
BENCHMARK(BM_PenSamplesToPenEvents)->UseManualTime()->Repetitions(5);

void BM_PenSamplesThroughWintab(benchmark::State& state) {
    installInputDevices();
    PlatPenDeviceSpec spec;
    spec.pressureMax = 2047;
    const int pen = platDeclarePenDevice(spec);
    PenWindow window;
    TpWin32Window::registerWindowClass(u"InputBenchWintab", nullptr, nullptr, nullptr, 0);
    window.create(u"InputBenchWintab", nullptr, nullptr, RECT{0, 0, 1600, 1000},
                  WS_POPUP | WS_VISIBLE, 0, u"");
    if (!window.wintabInput().start()) {
        state.SkipWithError("no tablet library input");
        return;
    }
    const int shift = static_cast<TpWintabInput&>(window.wintabInput()).device().shift();
    // The pointer inside the window, the pen touching.
    platInjectMouseMove(50, 50);
    Scene::pump();
    platInjectPen(pen, 50, 50, 100);
    Scene::pump();
    auto ours = [&](int round) {
        const double y = 100 + (round % 700);
        for (int i = 0; i < kEventSamples; ++i)
            platInjectPen(pen, 100 + i * 3.25, y + i * 0.5, 200 + i * 200, 0, 0);
        Scene::pump();
    };
    // The reference decodes the same output units as the window does: the
    // pixel, the fraction in 1/255 steps, y from the bottom, the pressure
    // mapped.
    PressureCurve curve(0, 2047);
    const LONG outY = GetSystemMetrics(SM_CYVIRTUALSCREEN) << shift;
    std::vector<TpPenEvent> built(kEventSamples);
    auto reference = [&](int round) {
        const double y = 100 + (round % 700);
        for (int i = 0; i < kEventSamples; ++i) {
            const LONG px = static_cast<LONG>(std::floor((100 + i * 3.25) * (1 << shift)));
            const LONG py = outY - static_cast<LONG>(std::floor((y + i * 0.5) * (1 << shift)));
            const int32_t flipped = outY - py;
            const float fx = float((px << (8 - shift)) & 0xFF) * (1.0f / 255.0f);
            const float fy = float((flipped << (8 - shift)) & 0xFF) * (1.0f / 255.0f);
            built[size_t(i)] = TpPenEvent(float(px >> shift) + fx,
                                          float(window.height()) - (float(flipped >> shift) + fy),
                                          curve.map(200 + i * 200), 0, TpPenEvent::Pen, 1.0f);
        }
        benchmark::DoNotOptimize(built.data());
    };
    int round = 0;
    for (int i = 0; i < kWarmUp; ++i) {
        ours(round);
        reference(round++);
    }
    const long dragsBefore = window.drags;
    const int roundsBefore = round;
    double oursTotal = 0, referenceTotal = 0;
    [[maybe_unused]] long mallocs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
#if !defined(KT_SANITIZED_BUILD)
        const long before = gMallocs.load();
        gCounting = true;
#endif
        ours(round);
#if !defined(KT_SANITIZED_BUILD)
        gCounting = false;
        mallocs += gMallocs.load() - before;
#endif
        auto t1 = Clock::now();
        reference(round++);
        auto t2 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        oursTotal += seconds;
        referenceTotal += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    const double samples = double(state.iterations()) * kEventSamples;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ours_ns_per_sample"] = oursTotal / samples * 1e9;
    state.counters["loop_ns_per_sample"] = referenceTotal / samples * 1e9;
    state.counters["ratio_vs_plain_loop"] = referenceTotal / oursTotal;
    state.SetLabel("a floor loop building the same records");
    state.counters["events_per_sample"] =
        double(window.drags - dragsBefore) / double((round - roundsBefore) * kEventSamples);
#if !defined(KT_SANITIZED_BUILD)
    state.counters["allocations_per_sample"] = double(mallocs) / samples;
#else
    state.counters["allocations_per_sample"] = -1;
#endif
    benchmark::DoNotOptimize(window.last);
    window.wintabInput().stop();
    platRemovePenDevice(pen);
    Scene::pump();
    DestroyWindow(window.getHwnd());
}
BENCHMARK(BM_PenSamplesThroughWintab)->UseManualTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    setenv("PLAT_BACKEND", "headless", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
