#pragma once

#include "Components/Platform/GL/Wgl.h"

#include <string>

/// The driver behind the context calls: EGL with pbuffers headless, GLX on
/// native child windows under X11. Called with no lock held.
namespace PlatGl {

class Driver {
public:
    virtual ~Driver() = default;
    virtual bool usable() = 0;
    /// A new native context, or null.
    virtual void* createContext() = 0;
    virtual void destroyContext(void* context) = 0;
    /// Makes the context current on the window's drawable of that client
    /// size (made, or made again after a resize, here).
    virtual bool makeCurrent(HWND window, int width, int height, void* context) = 0;
    virtual void release() = 0;
    /// Shows the back buffer (after the layer has read it back).
    virtual void swap(HWND window) = 0;
    /// Shows a rectangle of the back buffer (GL coordinates, origin lower
    /// left).
    virtual void copySub(HWND window, int x, int y, int width, int height) = 0;
    /// The window's drawable goes (the window went, or a new pbuffer size).
    virtual void forget(HWND window) = 0;
};

/// The driver of the display backend in use.
Driver& driver();
Driver* makeEglDriver();
Driver* makeGlxDriver();
/// The renderer string read from a throw-away EGL context ("" when none).
std::string eglRenderer();

} // namespace PlatGl
