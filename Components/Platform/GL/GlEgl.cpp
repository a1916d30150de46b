// The headless driver: EGL on Mesa's surfaceless platform, one pbuffer of
// the client size per window.
#include "Components/Platform/GL/GlPrivate.h"

#include <map>
#include <mutex>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

namespace PlatGl {

namespace {

// Gives EGL_NO_DISPLAY on every failure, so callers test one value. EGL hands back the same
// display for the same platform and native display, and initializing it again changes nothing, so
// EglDriver and eglRenderer share one display; terminating it in either place would break the
// other.
EGLDisplay openDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return d;
}

// The sizes are minimums, not exact matches, and EGL_NONE ends the list. EGL can report success
// with no match at all, hence the test of count as well; null then makes EglDriver unusable.
EGLConfig chooseConfig(EGLDisplay d) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

// Keeps one pbuffer per window, made lazily by makeCurrent and dropped by forget; contexts are
// owned by the caller and are not tied to a window. mutex_ guards the map of pbuffers, while
// display_ and config_ are set once in the constructor and only read afterwards.
class EglDriver : public Driver {
public:
    EglDriver() {
        display_ = openDisplay();
        if (display_ != EGL_NO_DISPLAY) {
            config_ = chooseConfig(display_);
            eglBindAPI(EGL_OPENGL_API);
        }
    }
    bool usable() override { return display_ != EGL_NO_DISPLAY && config_; }
    void* createContext() override {
        if (!usable())
            return nullptr;
        // The bound API is per-thread state that starts as OpenGL ES, so the constructor's binding
        // does not cover a context made on another thread.
        eglBindAPI(EGL_OPENGL_API);
        EGLContext c = eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
        return c == EGL_NO_CONTEXT ? nullptr : c;
    }
    void destroyContext(void* context) override {
        if (usable() && context)
            eglDestroyContext(display_, static_cast<EGLContext>(context));
    }
    bool makeCurrent(HWND window, int width, int height, void* context) override {
        if (!usable())
            return false;
        std::lock_guard lock(mutex_);
        Pbuffer& p = pbuffers_[window];
        // A pbuffer cannot change size, so going from 640x480 to 800x600 replaces it and its
        // contents are lost. The context is released first because EGL keeps a destroyed surface
        // alive for as long as it is current.
        if (p.surface != EGL_NO_SURFACE && (p.width != width || p.height != height)) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroySurface(display_, p.surface);
            p.surface = EGL_NO_SURFACE;
        }
        if (p.surface == EGL_NO_SURFACE) {
            const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
            p.surface = eglCreatePbufferSurface(display_, config_, size);
            p.width = width;
            p.height = height;
            // The entry stays in the map without a surface, so the next call tries again.
            if (p.surface == EGL_NO_SURFACE)
                return false;
        }
        return eglMakeCurrent(display_, p.surface, p.surface, static_cast<EGLContext>(context));
    }
    void release() override {
        if (usable())
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // A pbuffer has no screen to show, so there is nothing to swap.
    void swap(HWND) override {}
    void copySub(HWND, int, int, int, int) override { glFlush(); }
    void forget(HWND window) override {
        std::lock_guard lock(mutex_);
        auto it = pbuffers_.find(window);
        if (it == pbuffers_.end())
            return;
        // An entry may hold no surface, when its creation failed in makeCurrent.
        if (it->second.surface != EGL_NO_SURFACE &&
            eglGetCurrentSurface(EGL_DRAW) != it->second.surface)
            eglDestroySurface(display_, it->second.surface);
        pbuffers_.erase(it);
    }

private:
    struct Pbuffer {
        EGLSurface surface = EGL_NO_SURFACE;
        int width = 0;
        int height = 0;
    };
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    std::mutex mutex_;
    std::map<HWND, Pbuffer> pbuffers_;
};

} // namespace

// The driver is returned even when no display or config was found; ask usable() before relying on
// it.
Driver* makeEglDriver() {
    return new EglDriver;
}

std::string eglRenderer() {
    EGLDisplay d = openDisplay();
    if (d == EGL_NO_DISPLAY)
        return {};
    EGLConfig config = chooseConfig(d);
    eglBindAPI(EGL_OPENGL_API);
    EGLContext c = config ? eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr) : EGL_NO_CONTEXT;
    std::string renderer;
    if (c != EGL_NO_CONTEXT) {
        // The probe borrows the calling thread, so its current context and surfaces are saved here
        // and put back below. The name is copied into the string while the probe context is still
        // current, since GL owns the memory it points to.
        EGLContext previous = eglGetCurrentContext();
        EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
        if (eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
            if (const GLubyte* r = glGetString(GL_RENDERER))
                renderer = reinterpret_cast<const char*>(r);
            eglMakeCurrent(d, draw, read, previous);
        }
        eglDestroyContext(d, c);
    }
    return renderer;
}

} // namespace PlatGl
