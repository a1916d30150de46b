#include "Components/Platform/GL/Wgl.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/DeviceContextPrivate.h"
#include "Components/Platform/GL/GlPrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct HGLRC__ {
    void* native = nullptr;
    HWND window = nullptr;
};

namespace {

constexpr int ERROR_INVALID_PIXEL_FORMAT = 2000;

struct Format {
    BYTE depth;
    BYTE stencil;
    BYTE alpha;
};

// The formats: every one draws into windows with OpenGL, double-buffered.
constexpr Format kFormats[] = {{24, 8, 8}, {24, 0, 8}, {16, 0, 8}, {0, 0, 8}};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

struct Registry {
    std::mutex mutex;
    std::map<HWND, int> formats;
    std::vector<HGLRC__*> contexts;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

std::atomic<bool> gRefused{false};
thread_local HGLRC tContext = nullptr;
thread_local HDC tDc = nullptr;

HWND windowOf(HDC dc) {
    HWND w = WindowFromDC(dc);
    if (!w || w == GetDesktopWindow())
        return nullptr;
    return w;
}

bool software() {
    std::string r = platGlRenderer();
    return r.empty() || r.find("llvmpipe") != std::string::npos ||
           r.find("softpipe") != std::string::npos || r.find("swrast") != std::string::npos ||
           r.find("Software") != std::string::npos;
}

// The format without the renderer's mark: what choosing a format reads.
// Asking the renderer makes a context of its own on a display of its own,
// the dearest part of a start with OpenGL.
PIXELFORMATDESCRIPTOR layoutOf(int index) {
    const Format& f = kFormats[index - 1];
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = pfd.cGreenBits = pfd.cBlueBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenShift = 8;
    pfd.cBlueShift = 0;
    pfd.cAlphaBits = f.alpha;
    pfd.cAlphaShift = 24;
    pfd.cDepthBits = f.depth;
    pfd.cStencilBits = f.stencil;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

PIXELFORMATDESCRIPTOR describe(int index) {
    PIXELFORMATDESCRIPTOR pfd = layoutOf(index);
    if (software())
        pfd.dwFlags |= PFD_GENERIC_FORMAT;
    return pfd;
}

// Reads a rectangle of the current back buffer (client coordinates) into
// the window's backing store and shows it there.
void readBack(HWND window, RECT r) {
    int width, height;
    {
        std::lock_guard guard(PlatWin::lock());
        PlatWin::Window* w = PlatWin::find(window);
        if (!w)
            return;
        width = w->client.right - w->client.left;
        height = w->client.bottom - w->client.top;
    }
    r = platRectIntersect(r, RECT{0, 0, width, height});
    if (platRectEmpty(r))
        return;
    int rw = r.right - r.left, rh = r.bottom - r.top;
    // One buffer per drawing thread, kept from present to present: a fresh
    // one of the client's size at every present, its pages mapped and
    // cleared anew, cost more than the read itself. It is still cleared
    // first, so what the read leaves out (a drawable smaller than the
    // client) shows black as before.
    thread_local std::unique_ptr<uint32_t[]> buffer;
    thread_local size_t capacity = 0;
    const size_t count = static_cast<size_t>(rw) * rh;
    if (count > capacity) {
        buffer.reset(new uint32_t[count]);
        capacity = count;
    }
    uint32_t* const pixels = buffer.get();
    std::memset(pixels, 0, count * sizeof *pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(r.left, height - r.bottom, rw, rh, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    std::lock_guard guard(PlatWin::lock());
    PlatWin::Window* w = PlatWin::find(window);
    if (!w)
        return;
    PlatWin::Window* top = PlatWin::root(w);
    RECT area = PlatWin::clientInStore(w);
    PlatRegion visible = PlatWin::visibleRegion(w, true, false);
    // GL rows run bottom-up; the store's top-down, and only what shows of
    // the window is written.
    visible.intersect(platRectOffset(r, area.left, area.top));
    for (const RECT& v : visible.rects())
        for (LONG sy = v.top; sy < v.bottom; ++sy) {
            int y = sy - area.top - r.top;
            const uint32_t* src =
                pixels + static_cast<size_t>(rh - 1 - y) * rw + (v.left - area.left - r.left);
            uint32_t* dst = top->store.pixels + static_cast<size_t>(sy) * top->store.stride;
            for (LONG sx = v.left; sx < v.right; ++sx)
                dst[sx] = *src++ | 0xFF000000u;
        }
    PlatWin::present(top, platRectOffset(r, area.left, area.top));
}

} // namespace

namespace PlatGl {

Driver& driver() {
    static Driver* chosen = [] {
        bool x11;
        {
            std::lock_guard guard(PlatWin::lock());
            x11 = PlatWin::backend().nativeDisplay() != nullptr;
        }
        return x11 ? makeGlxDriver() : makeEglDriver();
    }();
    return *chosen;
}

} // namespace PlatGl

const char* platGlRenderer() {
    static const std::string renderer = PlatGl::eglRenderer();
    return renderer.c_str();
}

bool platGlRefused() {
    return gRefused.load();
}

bool platGlMarkRefused() {
    gRefused.store(true);
    return true;
}

int DescribePixelFormat(HDC, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    if (format < 1 || format > kFormatCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (pfd) {
        if (bytes < sizeof(PIXELFORMATDESCRIPTOR)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        *pfd = describe(format);
    }
    return kFormatCount;
}

int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* pfd) {
    if (!pfd || pfd->iPixelType != PFD_TYPE_RGBA) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD needed =
        pfd->dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER |
                        PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_STEREO);
    int best = 0;
    // PFD_GENERIC_FORMAT is never among the flags asked for.
    for (int i = 1; i <= kFormatCount; ++i) {
        PIXELFORMATDESCRIPTOR d = layoutOf(i);
        if ((d.dwFlags & needed) != needed)
            continue;
        if (!best) {
            best = i;
            continue;
        }
        PIXELFORMATDESCRIPTOR b = layoutOf(best);
        // At least the asked depth when a format has it, and then the least
        // beyond it; otherwise the deepest.
        bool dOk = d.cDepthBits >= pfd->cDepthBits, bOk = b.cDepthBits >= pfd->cDepthBits;
        if ((dOk && !bOk) || (dOk && bOk && d.cDepthBits < b.cDepthBits) ||
            (!dOk && !bOk && d.cDepthBits > b.cDepthBits))
            best = i;
        else if (dOk && bOk && d.cDepthBits == b.cDepthBits &&
                 d.cStencilBits >= pfd->cStencilBits && b.cStencilBits > d.cStencilBits &&
                 pfd->cStencilBits == 0)
            best = i;
    }
    return best;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    HWND window = windowOf(dc);
    if (!window || format < 1 || format > kFormatCount || gRefused) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.formats.find(window);
    if (it != r.formats.end() && IsWindow(window))
        return it->second == format ? TRUE : FALSE;
    r.formats[window] = format;
    return TRUE;
}

int GetPixelFormat(HDC dc) {
    HWND window = windowOf(dc);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.formats.find(window);
    return window && it != r.formats.end() ? it->second : 0;
}

HGLRC wglCreateContext(HDC dc) {
    if (gRefused)
        return nullptr;
    HWND window = windowOf(dc);
    if (!window || !GetPixelFormat(dc)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    void* native = PlatGl::driver().createContext();
    if (!native)
        return nullptr;
    auto* c = new HGLRC__;
    c->native = native;
    c->window = window;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.contexts.push_back(c);
    return c;
}

namespace {

bool liveContext(HGLRC c) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return std::find(r.contexts.begin(), r.contexts.end(), c) != r.contexts.end();
}

} // namespace

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (gRefused)
        return FALSE;
    if (!context) {
        if (tContext)
            PlatGl::driver().release();
        tContext = nullptr;
        tDc = nullptr;
        return TRUE;
    }
    HWND window = windowOf(dc);
    if (!liveContext(context) || !window || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RECT client;
    GetClientRect(window, &client);
    int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
    if (!PlatGl::driver().makeCurrent(window, width, height, context->native))
        return FALSE;
    tContext = context;
    tDc = dc;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
    if (!liveContext(context))
        return FALSE;
    if (gRefused)
        return FALSE;
    if (tContext == context) {
        PlatGl::driver().release();
        tContext = nullptr;
        tDc = nullptr;
    }
    PlatGl::driver().destroyContext(context->native);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.contexts.erase(std::remove(r.contexts.begin(), r.contexts.end(), context), r.contexts.end());
    delete context;
    return TRUE;
}

HGLRC wglGetCurrentContext() {
    return tContext;
}

HDC wglGetCurrentDC() {
    return tDc;
}

BOOL SwapBuffers(HDC dc) {
    HWND window = windowOf(dc);
    if (gRefused || !window || !tContext)
        return FALSE;
    RECT client;
    GetClientRect(window, &client);
    glFinish();
    readBack(window, client);
    PlatGl::driver().swap(window);
    return TRUE;
}

BOOL platPresentRect(HDC dc, const RECT* rect) {
    HWND window = windowOf(dc);
    if (gRefused || !window || !tContext || !rect)
        return FALSE;
    RECT client;
    GetClientRect(window, &client);
    RECT r = platRectIntersect(*rect, client);
    if (platRectEmpty(r))
        return TRUE;
    glFinish();
    readBack(window, r);
    PlatGl::driver().copySub(window, r.left, client.bottom - r.bottom, r.right - r.left,
                             r.bottom - r.top);
    return TRUE;
}
