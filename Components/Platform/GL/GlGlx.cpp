// The X11 driver: GLX on a native child window of the top-level X window,
// laid over the GL window's client area.
#include "Components/Platform/GL/GlPrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"

#include <map>
#include <mutex>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace PlatGl {

namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// Keeps one child X window per GL window, made, moved, replaced and mapped by childFor each time
// makeCurrent runs; swap and copySub only look it up. mutex_ guards children_ and is taken before
// PlatWin::lock() wherever both are held, so a caller must not come in holding PlatWin::lock().
class GlxDriver : public Driver {
public:
    GlxDriver() {
        std::lock_guard guard(PlatWin::lock());
        // The connection is borrowed from the window backend and never closed here. It is null
        // when the backend has no X display, which leaves the driver unusable.
        display_ = static_cast<Display*>(PlatWin::backend().nativeDisplay());
        if (!display_)
            return;
        // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, the sizes are minimums, and 0
        // ends the list.
        int attributes[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
            8,        GLX_DEPTH_SIZE,   24,           0};
        visual_ = glXChooseVisual(display_, DefaultScreen(display_), attributes);
        copySub_ = reinterpret_cast<CopySubBuffer>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }
    bool usable() override { return display_ && visual_; }
    void* createContext() override {
        if (!usable())
            return nullptr;
        return glXCreateContext(display_, visual_, nullptr, True);
    }
    void destroyContext(void* context) override {
        if (usable() && context)
            glXDestroyContext(display_, static_cast<GLXContext>(context));
    }
    bool makeCurrent(HWND window, int width, int height, void* context) override {
        bool resized = false;
        ::Window child = childFor(window, width, height, &resized);
        if (!child)
            return false;
        // Making current again after a resize lets the driver take the new
        // size of the drawable's buffers.
        if (resized)
            glXMakeCurrent(display_, 0, nullptr);
        return glXMakeCurrent(display_, child, static_cast<GLXContext>(context));
    }
    void release() override {
        if (usable())
            glXMakeCurrent(display_, 0, nullptr);
    }
    void swap(HWND window) override {
        std::lock_guard lock(mutex_);
        auto it = children_.find(window);
        // No usable() test is needed: children_ gains entries only after childFor has passed it.
        if (it != children_.end())
            glXSwapBuffers(display_, it->second.window);
    }
    void copySub(HWND window, int x, int y, int width, int height) override {
        ::Window child = 0;
        {
            // The lock covers only the lookup; the drawing calls below work on the copied window
            // id.
            std::lock_guard lock(mutex_);
            auto it = children_.find(window);
            if (it != children_.end())
                child = it->second.window;
        }
        if (!child)
            return;
        // Without the copy of a sub-buffer the whole back buffer is shown.
        if (copySub_)
            copySub_(display_, child, x, y, width, height);
        else
            glXSwapBuffers(display_, child);
        glFlush();
    }
    void forget(HWND window) override {
        std::lock_guard lock(mutex_);
        auto it = children_.find(window);
        if (it == children_.end())
            return;
        {
            std::lock_guard guard(PlatWin::lock());
            // The backend is told before the window is destroyed, so it does not keep an id that X
            // no longer knows.
            PlatWin::backend().nativeChildRemoved(it->second.window);
        }
        XDestroyWindow(display_, it->second.window);
        XFreeColormap(display_, it->second.colormap);
        // Sends the requests now, as no later call is bound to push them out of Xlib's buffer.
        XFlush(display_);
        children_.erase(it);
    }

private:
    // area is the place and size last given to X, compared on each call to decide between keeping,
    // moving and replacing the window. mapped mirrors the map state, so map requests go out only
    // on a change.
    struct Child {
        ::Window window = 0;
        Colormap colormap = 0;
        RECT area{};
        bool mapped = false;
    };

    // The window's child X window, made or moved to its client area.
    ::Window childFor(HWND window, int width, int height, bool* resized) {
        if (!usable())
            return 0;
        RECT area;
        ::Window parent;
        bool visible;
        {
            // Everything needed from the window tree is copied out under PlatWin::lock(), which is
            // released before mutex_ is taken; holding it across would reverse the lock order used
            // further down.
            std::lock_guard guard(PlatWin::lock());
            PlatWin::Window* w = PlatWin::find(window);
            if (!w)
                return 0;
            PlatWin::Window* top = PlatWin::root(w);
            parent = PlatWin::backend().nativeId(top);
            area = PlatWin::clientInStore(w);
            // The caller's size overrides the stored one: a client area at 10,20 with 640x480
            // asked for gives right 650 and bottom 500.
            area.right = area.left + width;
            area.bottom = area.top + height;
            visible = PlatWin::visibleChain(w);
        }
        if (!parent)
            return 0;
        std::lock_guard lock(mutex_);
        Child& c = children_[window];
        // With a stored area 640 wide and 800 asked for, this is false and the child is replaced.
        // A new entry has an empty area but no window either, so it goes straight to creation and
        // resized stays false.
        bool sized = c.area.right - c.area.left == width && c.area.bottom - c.area.top == height;
        if (c.window && !sized) {
            // A software drawable takes a new size only at its next swap: a
            // new window starts at the right size at once.
            if (glXGetCurrentDrawable() == c.window)
                glXMakeCurrent(display_, 0, nullptr);
            {
                std::lock_guard guard(PlatWin::lock());
                PlatWin::backend().nativeChildRemoved(c.window);
            }
            XDestroyWindow(display_, c.window);
            XFreeColormap(display_, c.colormap);
            c.window = 0;
            c.colormap = 0;
            // The replacement starts unmapped, so this makes the visibility step below map it
            // again.
            c.mapped = false;
            *resized = true;
        }
        if (!c.window) {
            XSetWindowAttributes a{};
            // The GL visual may differ from the parent's. X then refuses the window unless it gets
            // a colormap of that visual and its own border pixel instead of inheriting them.
            a.colormap = XCreateColormap(display_, parent, visual_->visual, AllocNone);
            a.border_pixel = 0;
            c.colormap = a.colormap;
            c.window =
                XCreateWindow(display_, parent, area.left, area.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, visual_->depth, InputOutput,
                              visual_->visual, CWColormap | CWBorderPixel, &a);
            c.area = area;
            std::lock_guard guard(PlatWin::lock());
            // Registers the child with its GL window under PlatWin::lock(), which is held only to
            // the end of this branch.
            PlatWin::backend().nativeChildAdded(c.window, window);
        } else if (c.area.left != area.left || c.area.top != area.top) {
            // A move alone, say from left 10 to left 30 at the same size, keeps the window and the
            // context bound to it.
            XMoveWindow(display_, c.window, area.left, area.top);
            c.area = area;
        }
        if (visible != c.mapped) {
            if (visible)
                XMapWindow(display_, c.window);
            else
                XUnmapWindow(display_, c.window);
            c.mapped = visible;
        }
        // Waits until the X server has handled the requests above, so the window exists at its
        // final place before GLX binds to it.
        XSync(display_, False);
        return c.window;
    }

    Display* display_ = nullptr;
    XVisualInfo* visual_ = nullptr;
    CopySubBuffer copySub_ = nullptr;
    std::mutex mutex_;
    std::map<HWND, Child> children_;
};

} // namespace

Driver* makeGlxDriver() {
    return new GlxDriver;
}

} // namespace PlatGl
