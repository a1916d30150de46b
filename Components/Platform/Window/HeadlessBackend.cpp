/*
 * Supplies the backend that needs no display, chooses once between it and the X11 backend, and
 * implements hooks that read windows back. The headless backend gets its monitors from
 * PLAT_SCREEN, or later from platSetHeadlessScreen, which also resizes the desktop window to
 * match. The remaining functions find a window under lock() and ask either the pixel store or the
 * chosen backend about it. The questions about native windows concern top-level windows only, so a
 * child gets an empty or false answer.
 */
#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace PlatWin {

namespace {

/// Parses PLAT_SCREEN: "WIDTHxHEIGHT[+X+Y]" separated by commas; the first
/// is the primary monitor. Anything malformed gives the default screen.
std::vector<MonitorDesc> parseScreen(const char* spec) {
    // "1920x1080,1280x1024+1920+0" gives a primary monitor of (0, 0, 1920, 1080) and a second one
    // of (1920, 0, 3200, 1024).
    std::vector<MonitorDesc> list;
    std::string text = spec ? spec : "";
    size_t start = 0;
    // start may equal the length after a trailing comma: "800x600," then yields an empty last
    // part, which counts as malformed.
    while (!text.empty() && start <= text.size()) {
        size_t end = text.find(',', start);
        std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int w = 0, h = 0, x = 0, y = 0;
        char sx = '+', sy = '+';
        // sscanf counts the fields it filled: 2 for a size alone, 6 for a size with both offsets.
        // A half-written offset such as "800x600+5" gives 4 and is refused.
        int n = std::sscanf(part.c_str(), "%dx%d%c%d%c%d", &w, &h, &sx, &x, &sy, &y);
        if ((n != 2 && n != 6) || w <= 0 || h <= 0 || w > 65535 || h > 65535 ||
            (n == 6 && ((sx != '+' && sx != '-') || (sy != '+' && sy != '-')))) {
            // One bad entry discards the monitors already read, so a partly parsed layout is never
            // used.
            list.clear();
            break;
        }
        if (n == 6) {
            // The sign was read as a character of its own, so it is applied here: "-1280" arrives
            // as '-' and 1280.
            x = sx == '-' ? -x : x;
            y = sy == '-' ? -y : y;
        } else {
            x = y = 0;
        }
        MonitorDesc m;
        m.rect = m.work = RECT{x, y, x + w, y + h};
        m.primary = list.empty();
        list.push_back(m);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (list.empty()) {
        MonitorDesc m;
        m.rect = m.work = RECT{0, 0, 1920, 1080};
        m.primary = true;
        list.push_back(m);
    }
    return list;
}

class HeadlessBackend : public Backend {
public:
    HeadlessBackend() : monitors_(parseScreen(std::getenv("PLAT_SCREEN"))) {}
    const char* name() const override { return "headless"; }
    std::vector<MonitorDesc> monitors() override { return monitors_; }
    void setScreen(const char* spec) { monitors_ = parseScreen(spec); }
    // The top width includes the caption. A sizing frame gives (8, 31, 8, 8), a fixed tool window
    // (3, 22, 3, 3).
    RECT wmFrame(DWORD style, DWORD exStyle) override {
        // A plain frame as a window manager of the original platform draws it.
        LONG side = (style & WS_THICKFRAME) ? 8 : 3;
        LONG caption = (exStyle & WS_EX_TOOLWINDOW) ? 19 : 23;
        return RECT{side, side + caption, side, side};
    }

private:
    std::vector<MonitorDesc> monitors_;
};

} // namespace

Backend* makeHeadlessBackend() {
    return new HeadlessBackend;
}

// The choice is made on the first call and kept for the life of the process, so later changes of
// PLAT_BACKEND have no effect. The initialization of the local static also keeps two threads from
// each making a backend.
Backend& backend() {
    static Backend* chosen = [] {
        const char* forced = std::getenv("PLAT_BACKEND");
        std::string want = forced ? forced : "";
        // "headless" skips the X display altogether. Any other value, or none, tries it first and
        // falls back quietly, except that "x11" reports the failure.
        if (want != "headless") {
            if (Backend* x = makeX11Backend())
                return x;
            if (want == "x11")
                std::fprintf(stderr, "platform: the X display does not open; running headless\n");
        }
        return makeHeadlessBackend();
    }();
    return *chosen;
}

} // namespace PlatWin

using namespace PlatWin;

// Copies the window's pixels out of the store of its root window; nothing is asked of the display.
bool platSnapshotWindow(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!pixels || !width || !height)
        return false;
    std::lock_guard guard(lock());
    Window* w = findOrFail(window);
    if (!w || w->isDesktop)
        return false;
    Window* top = root(w);
    // A child may reach beyond its root window, so its area is cut to the store before any row is
    // read. A top-level window takes the whole store instead.
    RECT area =
        platRectIntersect(windowInStore(w), RECT{0, 0, top->store.width, top->store.height});
    if (isTopLevel(w))
        area = RECT{0, 0, top->store.width, top->store.height};
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    pixels->assign(static_cast<size_t>(std::max(*width, 0)) * std::max(*height, 0), 0u);
    // Rows are copied one at a time because a row of the store advances by stride, which need not
    // equal the copied width. A pixel takes 4 bytes.
    for (LONG y = area.top; y < area.bottom; ++y)
        std::memcpy(pixels->data() + static_cast<size_t>(y - area.top) * *width,
                    top->store.pixels + static_cast<size_t>(y) * top->store.stride + area.left,
                    static_cast<size_t>(*width) * 4);
    return true;
}

// False when another backend is running. A null, empty or malformed layout selects the default
// screen.
bool platSetHeadlessScreen(const char* spec) {
    std::lock_guard guard(lock());
    auto* headless = dynamic_cast<HeadlessBackend*>(&backend());
    if (!headless)
        return false;
    headless->setScreen(spec);
    Window* d = desktop();
    // The desktop covers the bounding box of the monitors: (0, 0, 1920, 1080) with (-1280, 0, 0,
    // 1024) gives (-1280, 0, 1920, 1080).
    RECT v = headless->monitors().front().rect;
    for (const MonitorDesc& m : headless->monitors()) {
        v.left = std::min(v.left, m.rect.left);
        v.top = std::min(v.top, m.rect.top);
        v.right = std::max(v.right, m.rect.right);
        v.bottom = std::max(v.bottom, m.rect.bottom);
    }
    d->rect = d->client = v;
    return true;
}

void platSyncDisplay() {
    {
        std::lock_guard guard(lock());
        backend().sync();
    }
    // Events are dispatched after the lock is released, so whatever handles them does not run with
    // it held by this call.
    backend().dispatchEvents();
}

unsigned long platNativeWindowId(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) ? backend().nativeId(w) : 0;
}

bool platReadNativeWindow(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) && backend().readNative(w, pixels, width, height);
}

bool platNativeWindowShape(HWND window, std::vector<RECT>* rects) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) && backend().nativeShape(w, rects);
}

// Computed from the window's own state, unlike platNativeWindowOrigin, which asks the backend; the
// two can be compared.
bool platWindowStoreOrigin(HWND window, POINT* origin) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w || !origin || !isTopLevel(w))
        return false;
    *origin = storeOrigin(w);
    return true;
}

bool platNativeWindowOrigin(HWND window, POINT* origin) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && origin && isTopLevel(w) && backend().nativeOrigin(w, origin);
}

HWND platNativeTransientFor(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) ? backend().nativeTransientFor(w) : nullptr;
}

std::string platNativeWindowType(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) ? backend().nativeType(w) : std::string();
}

std::vector<std::string> platNativeWindowStates(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) ? backend().nativeStates(w) : std::vector<std::string>();
}

std::vector<std::string> platNativeWindowActions(HWND window) {
    std::lock_guard guard(lock());
    Window* w = find(window);
    return w && isTopLevel(w) ? backend().nativeActions(w) : std::vector<std::string>();
}
