// The X11 display backend: top-level windows as X windows showing their
// backing stores (MIT-SHM when the server shares memory, XPutImage
// otherwise), input from X events (pens through XInput2, X11PenSource.cpp),
// monitors from XRandR, layered windows through XShape and
// _NET_WM_WINDOW_OPACITY.
//
// The layer's own headers come first: Xlib defines macros (Status, Bool,
// None) that would change their meaning.
#include "Components/Platform/Imaging/ImagingPrivate.h"
#include "Components/Platform/Input/PenDevicesPrivate.h"
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/KeyTablePrivate.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include "Components/Platform/Window/X11PenSourcePrivate.h"

namespace PlatWin {

namespace {

int quietErrors(Display*, XErrorEvent*) {
    return 0;
}

// The image's pixels as 0xAARRGGBB with alpha 255, top row first, into
// `out` (width x height, rows `stride` pixels apart): what XGetPixel gives
// for each pixel, with alpha set. Images of 32 bits a pixel in this
// machine's byte order (what a true-colour server of depth 24 or 32 sends)
// are read a row at a time, without a call per pixel.
void x11BackendCopyImage(XImage* image, int width, int height, uint32_t* out, size_t stride) {
    const uint32_t one = 1;
    const int hostOrder = *reinterpret_cast<const unsigned char*>(&one) ? LSBFirst : MSBFirst;
    if (image->format == ZPixmap && image->bits_per_pixel == 32 && image->byte_order == hostOrder &&
        image->depth > 0 && image->depth <= 32) {
        const uint32_t mask = image->depth == 32 ? 0xFFFFFFFFu : (1u << image->depth) - 1;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                image->data + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line));
            uint32_t* to = out + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                to[x] = (row[x] & mask) | 0xFF000000u;
        }
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * stride + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u;
}

struct Native {
    ::Window xwin = 0;
    GC gc = nullptr;
    bool inputOnly = false;
    bool mapped = false;
    // Activated before it showed: the keyboard goes to it once it maps.
    bool focusOnMap = false;
    // What the window manager was last told of the maximised and full
    // screen states and of the decorations.
    bool maximised = false;
    bool fullScreen = false;
    bool decorated = false;
    // Told it may be moved, closed and (with the box) minimised, nothing
    // else: a captioned window of fixed size.
    bool fixedActions = false;
    bool minimisable = false;
    // The size the manager was last told the window keeps (0 x 0 when it
    // may be resized).
    int fixedWidth = 0, fixedHeight = 0;
    XIC xic = nullptr;
    // Mapped as far as the display is concerned (MapNotify): under a
    // manager, once the manager has taken the window and shown it.
    bool shownByDisplay = false;
    // The place and size (store origin and size) the display was last asked
    // to give the window, and the places it was moved from since the
    // manager last reported one of its own: the manager applies a move in
    // its own time, and what it reports in between is a place left, not a
    // place of its own choosing. Before it shows a window moved as it was
    // mapped, it reports the frame it made and the place it mapped it at;
    // once a window is shown, it may report the old place again before it
    // applies the move (openbox and xfwm4 do, answering the size hints a
    // captioned window of fixed size gets before each move). A manager
    // that refused a move would be believed only at its next report of
    // another place; the managers we know apply the moves of a window that
    // is neither maximised nor full screen.
    RECT asked{};
    std::vector<RECT> left;
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the place is one the window was moved from.
bool isPlaceLeft(const std::vector<RECT>& left, const RECT& place) {
    for (const RECT& r : left)
        if (sameRect(r, place))
            return true;
    return false;
}

struct ShmStore {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
};

class X11Backend : public Backend {
public:
    explicit X11Backend(Display* d) : display_(d) {
        screen_ = DefaultScreen(d);
        root_ = RootWindow(d, screen_);
        visual_ = DefaultVisual(d, screen_);
        depth_ = DefaultDepth(d, screen_);
        XSetErrorHandler(quietErrors);
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d, True, &supported);
        int major, minor;
        Bool pixmaps;
        shm_ = XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
        const char* names[kAtomCount] = {"WM_PROTOCOLS",
                                         "WM_DELETE_WINDOW",
                                         "_NET_WM_NAME",
                                         "UTF8_STRING",
                                         "_NET_FRAME_EXTENTS",
                                         "_NET_WORKAREA",
                                         "_NET_WM_WINDOW_OPACITY",
                                         "_MOTIF_WM_HINTS",
                                         "_NET_WM_PID",
                                         "_NET_WM_WINDOW_TYPE",
                                         "_NET_WM_WINDOW_TYPE_NORMAL",
                                         "_NET_WM_WINDOW_TYPE_DIALOG",
                                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                         "_NET_WM_WINDOW_TYPE_UTILITY",
                                         "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                         "_NET_WM_STATE",
                                         "_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                                         "_NET_REQUEST_FRAME_EXTENTS",
                                         "_NET_SUPPORTING_WM_CHECK",
                                         "_NET_WM_STATE_FULLSCREEN",
                                         "_NET_WM_USER_TIME"};
        XInternAtoms(d, const_cast<char**>(names), kAtomCount, False, atoms_);
        XSetLocaleModifiers("@im=none");
        im_ = XOpenIM(d, nullptr, nullptr, nullptr);
        loadMonitors();
        probeFrame();
        startPenSource();
    }

    const char* name() const override { return "x11"; }
    std::vector<MonitorDesc> monitors() override { return monitors_; }

    // The desktop's own choice first: the settings daemon (or xrdb)
    // publishes "Xft.dpi", which is what text and pictures of the other
    // programs follow; the resource text is read afresh, since the copy
    // Xlib took at connection time misses later changes. Without it the
    // primary monitor's physical size decides, as a server started with
    // -dpi reports it.
    int dpi() override {
        if (int fromResources = platDpiFromResources(resourceText().c_str()))
            return fromResources;
        int count = 0;
        int eventBase, errorBase;
        int fromSize = 0;
        if (XRRQueryExtension(display_, &eventBase, &errorBase)) {
            XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
            for (int i = 0; info && i < count && !fromSize; ++i)
                if (info[i].primary || count == 1)
                    fromSize = platDpiFromSize(info[i].width, info[i].mwidth);
            if (info)
                XRRFreeMonitors(info);
        }
        if (!fromSize)
            fromSize = platDpiFromSize(DisplayWidth(display_, screen_),
                                       DisplayWidthMM(display_, screen_));
        return fromSize ? fromSize : 96;
    }

    // The server's resource database text (RESOURCE_MANAGER on the first
    // screen's root), empty when none is set.
    std::string resourceText() {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, RootWindow(display_, 0), XA_RESOURCE_MANAGER, 0,
                               1 << 20, False, XA_STRING, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 8)
            text.assign(reinterpret_cast<const char*>(data), items);
        if (data)
            XFree(data);
        return text;
    }

    bool setDpiResource(int dpi) {
        std::string kept;
        const std::string text = resourceText();
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind("Xft.dpi:", 0) != 0 && !line.empty())
                kept += line + "\n";
            at = end + 1;
        }
        if (dpi > 0)
            kept += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(display_, RootWindow(display_, 0), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(kept.data()),
                        int(kept.size()));
        XSync(display_, False);
        return true;
    }

    // A window the user cannot resize gets a frame of its own: a manager
    // draws no resize handle along its bottom edge.
    RECT wmFrame(DWORD style, DWORD) override {
        return fixedSize(style) && knownFixedFrame_ ? *knownFixedFrame_ : knownFrame_;
    }

    bool metric(int index, int* value) override {
        switch (index) {
        case SM_CYCAPTION:
        case SM_CYSMCAPTION:
            *value = std::max<LONG>(0, knownFrame_.top - knownFrame_.bottom);
            return true;
        case SM_CXFRAME:
        case SM_CYFRAME:
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            *value = knownFrame_.left;
            return true;
        case SM_CXPADDEDBORDER:
            *value = 0;
            return true;
        default:
            return false;
        }
    }

    void created(Window* w) override {
        auto* n = new Native;
        w->native = n;
        n->inputOnly = (w->exStyle & WS_EX_TRANSPARENT) && (w->style & WS_POPUP) &&
                       !(w->cls && w->cls->background);
        XSetWindowAttributes a{};
        a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                       StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
        a.override_redirect = unmanaged(w) ? True : False;
        a.background_pixmap = 0;
        a.border_pixel = 0;
        POINT o = storeOrigin(w);
        unsigned long mask = CWEventMask | CWOverrideRedirect;
        if (!n->inputOnly)
            mask |= CWBackPixmap | CWBorderPixel;
        n->xwin = XCreateWindow(
            display_, root_, o.x, o.y, static_cast<unsigned>(std::max(w->store.width, 1)),
            static_cast<unsigned>(std::max(w->store.height, 1)), 0, n->inputOnly ? 0 : depth_,
            n->inputOnly ? InputOnly : InputOutput, n->inputOnly ? nullptr : visual_, mask, &a);
        windows_[n->xwin] = w->handle;
        n->asked = RECT{o.x, o.y, o.x + w->store.width, o.y + w->store.height};
        XSetWMProtocols(display_, n->xwin, &atoms_[kDeleteWindow], 1);
        tellDecorations(w, n);
        tellSize(w, n, true);
        Atom type = atoms_[windowType(w)];
        XChangeProperty(display_, n->xwin, atoms_[kWindowType], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        std::string cls = w->cls ? platToUtf8(w->cls->name) : std::string("window");
        XClassHint ch{const_cast<char*>("quillmere"), const_cast<char*>(cls.c_str())};
        XSetClassHint(display_, n->xwin, &ch);
        long pid = static_cast<long>(getpid());
        XChangeProperty(display_, n->xwin, atoms_[kPid], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        // The manager gives no window of ours the focus as it maps it (a
        // user time of 0): which one is active is the program's choice, and
        // the window it activates takes the keyboard itself once viewable.
        // A pane shown beside the main window without activation would
        // otherwise take the keys from it, as the last one mapped.
        if (!a.override_redirect) {
            long never = 0;
            XChangeProperty(display_, n->xwin, atoms_[kUserTime], XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&never), 1);
        }
        // An owned window stays above its owner and opens over it; the
        // manager learns the owner's top-level window.
        Window* owner = w->owner ? root(w->owner) : nullptr;
        if (owner && owner->native)
            XSetTransientForHint(display_, n->xwin, static_cast<Native*>(owner->native)->xwin);
        titleChanged(w);
        if (!n->inputOnly)
            n->gc = XCreateGC(display_, n->xwin, 0, nullptr);
        if (im_)
            n->xic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                               XNClientWindow, n->xwin, XNFocusWindow, n->xwin, nullptr);
        if (xiOpcode_)
            PlatX11Pen::selectPenEvents(display_, n->xwin, penIds_, {}, pens_.touchIds());
        XFlush(display_);
    }

    void destroyed(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        if (n->xic)
            XDestroyIC(n->xic);
        if (n->gc)
            XFreeGC(display_, n->gc);
        windows_.erase(n->xwin);
        XDestroyWindow(display_, n->xwin);
        XFlush(display_);
        delete n;
        w->native = nullptr;
    }

    void shown(Window* w, bool visible) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        if (visible) {
            if (!n->mapped || n->maximised != ((w->style & WS_MAXIMIZE) != 0))
                tellMaximised(w, n);
            if (!n->mapped || n->fullScreen != coversMonitor(w))
                tellFullScreen(w, n);
            XMapRaised(display_, n->xwin);
            // On a bare server the window is viewable at once; under a
            // manager only once the manager maps it (MapNotify), which then
            // gives the focus.
            if (n->focusOnMap && !n->inputOnly)
                XSetInputFocus(display_, n->xwin, RevertToParent, CurrentTime);
        } else {
            XUnmapWindow(display_, n->xwin);
            n->focusOnMap = false;
            n->shownByDisplay = false;
            n->left.clear();
        }
        n->mapped = visible;
        XFlush(display_);
    }

    void moved(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n || applyingConfigure_ || (w->style & WS_MINIMIZE))
            return;
        // Full screen ends before the decorations come back, as it began
        // after they went: a manager may leave a full-screen window's frame
        // as it is whatever the window asks.
        if (n->fullScreen && !coversMonitor(w))
            tellFullScreen(w, n);
        if (decorationsChanged(w, n))
            tellDecorations(w, n);
        if (n->maximised != ((w->style & WS_MAXIMIZE) != 0))
            tellMaximised(w, n);
        if (!n->fullScreen && coversMonitor(w))
            tellFullScreen(w, n);
        // Before the request: a manager holds a fixed window to the size it
        // was told.
        tellSize(w, n, false);
        POINT o = storeOrigin(w);
        const RECT asked{o.x, o.y, o.x + w->store.width, o.y + w->store.height};
        // A few places are kept: moves come one after another faster than a
        // busy manager applies them, and it reports each on its way.
        constexpr size_t kPlacesKept = 8;
        if (!unmanaged(w) && !n->inputOnly && n->mapped && !sameRect(asked, n->asked) &&
            !isPlaceLeft(n->left, n->asked)) {
            if (n->left.size() == kPlacesKept)
                n->left.erase(n->left.begin());
            n->left.push_back(n->asked);
        }
        n->asked = asked;
        XMoveResizeWindow(display_, n->xwin, o.x, o.y,
                          static_cast<unsigned>(std::max(w->store.width, 1)),
                          static_cast<unsigned>(std::max(w->store.height, 1)));
        XFlush(display_);
    }

    // A captioned window without a sizing border keeps the size the program
    // gives it: the manager is told so (the least and the greatest size the
    // same), and then draws no resize handle for it. A maximised window is
    // the manager's to size.
    static bool fixedSize(DWORD style) {
        return (style & WS_CAPTION) == WS_CAPTION && !(style & (WS_THICKFRAME | WS_MAXIMIZE)) &&
               !(style & WS_CHILD);
    }

    // The size hints: the place asked for is the client's own (static
    // gravity), so the manager lays its frame around it, where the window's
    // rectangle already leaves room for it, instead of moving the client by
    // the frame's size; a fixed window's size with it. Written when made,
    // and again when a fixed window's size changes or it becomes sizable.
    void tellSize(Window* w, Native* n, bool first) {
        const bool fixed = fixedSize(w->style) && !unmanaged(w) && !n->inputOnly;
        const int width = fixed ? std::max(w->store.width, 1) : 0;
        const int height = fixed ? std::max(w->store.height, 1) : 0;
        if (!first && width == n->fixedWidth && height == n->fixedHeight)
            return;
        n->fixedWidth = width;
        n->fixedHeight = height;
        POINT o = storeOrigin(w);
        XSizeHints size{};
        size.flags = USPosition | PPosition | PWinGravity;
        size.x = o.x;
        size.y = o.y;
        size.win_gravity = StaticGravity;
        if (fixed) {
            size.flags |= PMinSize | PMaxSize;
            size.min_width = size.max_width = width;
            size.min_height = size.max_height = height;
        }
        XSetWMNormalHints(display_, n->xwin, &size);
    }

    // The manager's own record of the maximised state follows the window's:
    // before mapping as the initial state, afterwards by a request to the
    // root window.
    void tellMaximised(Window* w, Native* n) {
        const bool on = (w->style & WS_MAXIMIZE) != 0;
        n->maximised = on;
        if (n->inputOnly || unmanaged(w))
            return;
        if (!n->mapped) {
            writeInitialState(n);
            return;
        }
        askManagerForState(n, on, static_cast<long>(atoms_[kStateMaxVert]),
                           static_cast<long>(atoms_[kStateMaxHorz]));
    }

    // A captioned window gets the manager's title bar and border; any other
    // (a popup, a window made full screen by taking its caption away) none.
    // A captioned window of fixed size (a dialog, a message box) is moved and
    // closed, minimised only when its style has the box, never maximised:
    // the manager is told what it may do with that window alone (the Motif
    // hints are per window). A manager that follows them draws buttons for
    // nothing else; openbox keeps its own buttons but refuses the maximise,
    // as it does for any window of fixed size.
    void tellDecorations(Window* w, Native* n) {
        n->decorated = (w->style & WS_CAPTION) == WS_CAPTION;
        n->fixedActions = n->decorated && fixedSize(w->style) && !unmanaged(w) && !n->inputOnly;
        n->minimisable = (w->style & WS_MINIMIZEBOX) != 0;
        writeMotifHints(n->xwin, n->decorated, n->fixedActions, n->minimisable);
    }

    void writeMotifHints(::Window xwin, bool decorated, bool fixed, bool minimisable) {
        constexpr long kFunctions = 1, kDecorations = 2;
        constexpr long kFuncMove = 4, kFuncMinimise = 8, kFuncClose = 32;
        constexpr long kDecorAll = 1, kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16,
                       kDecorMinimise = 32;
        long hints[5] = {kDecorations, 0, decorated ? kDecorAll : 0, 0, 0};
        if (fixed) {
            hints[0] = kFunctions | kDecorations;
            hints[1] = kFuncMove | kFuncClose | (minimisable ? kFuncMinimise : 0);
            hints[2] = kDecorBorder | kDecorTitle | kDecorMenu | (minimisable ? kDecorMinimise : 0);
        }
        XChangeProperty(display_, xwin, atoms_[kMotifHints], atoms_[kMotifHints], 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    }

    // Whether the manager was told other decorations or functions than the
    // window's style now asks for.
    static bool decorationsChanged(const Window* w, const Native* n) {
        const bool decorated = (w->style & WS_CAPTION) == WS_CAPTION;
        const bool fixed = decorated && fixedSize(w->style) && !unmanaged(w) && !n->inputOnly;
        return n->decorated != decorated || n->fixedActions != fixed ||
               (fixed && n->minimisable != ((w->style & WS_MINIMIZEBOX) != 0));
    }

    // A window without caption or sizing border that covers a whole monitor
    // is a full-screen view: the manager puts it above its panels, frameless,
    // over exactly that monitor.
    bool coversMonitor(const Window* w) const {
        if ((w->style & (WS_CAPTION | WS_THICKFRAME | WS_CHILD)) || unmanaged(w))
            return false;
        for (const MonitorDesc& m : monitors_)
            if (w->rect.left <= m.rect.left && w->rect.top <= m.rect.top &&
                w->rect.right >= m.rect.right && w->rect.bottom >= m.rect.bottom)
                return true;
        return false;
    }

    // The manager's record of the full-screen state follows the window's
    // shape (_NET_WM_STATE_FULLSCREEN), as the maximised state does.
    void tellFullScreen(Window* w, Native* n) {
        const bool on = coversMonitor(w);
        n->fullScreen = on;
        if (n->inputOnly || unmanaged(w))
            return;
        if (!n->mapped) {
            writeInitialState(n);
            return;
        }
        askManagerForState(n, on, static_cast<long>(atoms_[kStateFullScreen]), 0);
    }

    // A mapped window's state changed through the manager: a request to the
    // root window to add or remove one or two of the _NET_WM_STATE atoms
    // (second 0 when only one).
    void askManagerForState(Native* n, bool on, long first, long second) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = n->xwin;
        ev.xclient.message_type = atoms_[kState];
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0; // add or remove
        ev.xclient.data.l[1] = first;
        ev.xclient.data.l[2] = second;
        ev.xclient.data.l[3] = 1; // a normal application
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }

    // Before mapping, the states the manager reads as the window's initial
    // ones.
    void writeInitialState(Native* n) {
        Atom states[3];
        int count = 0;
        if (n->maximised) {
            states[count++] = atoms_[kStateMaxVert];
            states[count++] = atoms_[kStateMaxHorz];
        }
        if (n->fullScreen)
            states[count++] = atoms_[kStateFullScreen];
        if (count == 0)
            XDeleteProperty(display_, n->xwin, atoms_[kState]);
        else
            XChangeProperty(display_, n->xwin, atoms_[kState], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states), count);
    }

    void titleChanged(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        std::string text = platToUtf8(w->text);
        XStoreName(display_, n->xwin, text.c_str());
        XChangeProperty(display_, n->xwin, atoms_[kNetWmName], atoms_[kUtf8], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    }

    // Under a window manager a hidden window's frame stays on the screen
    // until the manager has seen the window go: a click there meanwhile
    // goes to the manager's frame and never reaches the window now shown
    // under it, whose user sees the hidden one gone once the call returns.
    // So the call returns once the frame is off the screen; a manager that
    // has not taken it down within two seconds is not waited for longer.
    void awaitHidden(HWND hwnd) override {
        ::Window xwin = 0;
        {
            std::lock_guard guard(lock());
            Window* w = find(hwnd);
            auto* n = w ? static_cast<Native*>(w->native) : nullptr;
            if (!n || n->mapped || unmanaged(w))
                return;
            xwin = n->xwin;
        }
        // The frame is the window's ancestor on the root window. A manager
        // that already gave the window back to the root window took the
        // frame off the screen first.
        ::Window frame = 0;
        for (::Window at = xwin;;) {
            ::Window rootOf = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, at, &rootOf, &parent, &children, &count))
                return;
            if (children)
                XFree(children);
            if (parent == rootOf || !parent)
                break;
            frame = at = parent;
        }
        if (!frame)
            return;
        // Events read meanwhile stay queued for the loop; only the frame's
        // own are taken. A dispatch on another thread notes them instead.
        awaitedFrameGone_ = false;
        awaitedFrame_ = frame;
        XSelectInput(display_, frame, StructureNotifyMask);
        XWindowAttributes a;
        bool present = XGetWindowAttributes(display_, frame, &a) && a.map_state != IsUnmapped;
        bool destroyed = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (present && !awaitedFrameGone_) {
            XEvent ev;
            if (XCheckIfEvent(display_, &ev, frameGoes, reinterpret_cast<XPointer>(frame))) {
                destroyed = ev.type == DestroyNotify;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        }
        awaitedFrame_ = 0;
        if (!destroyed)
            XSelectInput(display_, frame, NoEventMask);
        XFlush(display_);
    }

    // The frame is passed as the predicate's argument itself.
    static Bool frameGoes(Display*, XEvent* ev, XPointer frame) {
        return (ev->type == UnmapNotify || ev->type == DestroyNotify) &&
               ev->xany.window == reinterpret_cast<::Window>(frame);
    }

    void raised(Window* w) override {
        if (auto* n = static_cast<Native*>(w->native)) {
            XRaiseWindow(display_, n->xwin);
            XFlush(display_);
        }
    }

    void activated(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        XRaiseWindow(display_, n->xwin);
        XWindowAttributes a;
        if (!n->inputOnly && XGetWindowAttributes(display_, n->xwin, &a) &&
            a.map_state == IsViewable)
            XSetInputFocus(display_, n->xwin, RevertToParent, CurrentTime);
        else
            n->focusOnMap = true;
        XFlush(display_);
    }

    void iconified(Window* w, bool on) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        if (on)
            XIconifyWindow(display_, n->xwin, screen_);
        else if (n->mapped)
            XMapRaised(display_, n->xwin);
        XFlush(display_);
    }

    void allocStore(Window* top, int width, int height) override {
        if (!shm_ || width <= 0 || height <= 0) {
            Backend::allocStore(top, width, height);
            return;
        }
        if (ShmStore* s = attachShm(width, height)) {
            top->store.native = s;
            top->store.pixels = reinterpret_cast<uint32_t*>(s->info.shmaddr);
            top->store.width = width;
            top->store.height = height;
            top->store.stride = s->image->bytes_per_line / 4;
            return;
        }
        shm_ = false;
        Backend::allocStore(top, width, height);
    }

    // A 32-bit image of the screen's depth in a shared memory segment that
    // the server has attached; null when any step fails.
    ShmStore* attachShm(int width, int height) {
        auto* s = new ShmStore;
        s->image =
            XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                            &s->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (s->image && s->image->bits_per_pixel == 32) {
            size_t bytes = static_cast<size_t>(s->image->bytes_per_line) * height;
            s->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (s->info.shmid >= 0) {
                s->info.shmaddr = static_cast<char*>(shmat(s->info.shmid, nullptr, 0));
                if (s->info.shmaddr != reinterpret_cast<char*>(-1)) {
                    s->info.readOnly = False;
                    s->image->data = s->info.shmaddr;
                    bool attached = XShmAttach(display_, &s->info) != 0;
                    XSync(display_, False);
                    // Marked for removal now: it goes when both sides detach.
                    shmctl(s->info.shmid, IPC_RMID, nullptr);
                    if (attached)
                        return s;
                    shmdt(s->info.shmaddr);
                }
            }
        }
        if (s->image) {
            s->image->data = nullptr;
            XDestroyImage(s->image);
        }
        delete s;
        return nullptr;
    }

    void detachShm(ShmStore* s) {
        XShmDetach(display_, &s->info);
        XSync(display_, False);
        shmdt(s->info.shmaddr);
        s->image->data = nullptr;
        XDestroyImage(s->image);
        delete s;
    }

    void freeStore(Window* top) override {
        if (auto* s = static_cast<ShmStore*>(top->store.native)) {
            detachShm(s);
            top->store.native = nullptr;
            top->store.pixels = nullptr;
            top->store.width = top->store.height = top->store.stride = 0;
            return;
        }
        Backend::freeStore(top);
    }

    void present(Window* w, const RECT& r) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n || n->inputOnly || !n->gc || !w->store.pixels)
            return;
        unsigned cw = static_cast<unsigned>(r.right - r.left);
        unsigned ch = static_cast<unsigned>(r.bottom - r.top);
        if (auto* s = static_cast<ShmStore*>(w->store.native)) {
            XShmPutImage(display_, n->xwin, n->gc, s->image, r.left, r.top, r.left, r.top, cw, ch,
                         False);
        } else {
            XImage* image = XCreateImage(
                display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                reinterpret_cast<char*>(w->store.pixels), static_cast<unsigned>(w->store.width),
                static_cast<unsigned>(w->store.height), 32, w->store.stride * 4);
            if (image) {
                XPutImage(display_, n->xwin, n->gc, image, r.left, r.top, r.left, r.top, cw, ch);
                image->data = nullptr;
                XDestroyImage(image);
            }
        }
        if ((w->exStyle & WS_EX_LAYERED) && (w->layerFlags & (LWA_COLORKEY | kLayerPerPixel)))
            applyShape(w);
        XFlush(display_);
    }

    // Screen reads come often (a test polls the screen until it shows what
    // it waits for): the server copies the pixels into a segment kept for
    // the next read of the same size instead of sending them down the
    // connection into a fresh image each time.
    bool readScreen(const RECT& area, std::vector<uint32_t>* pixels) override {
        XSync(display_, False);
        int w = area.right - area.left, h = area.bottom - area.top;
        bool shmFailed = false;
        if (screenShmWanted_ && shm_ && w > 0 && h > 0) {
            if (screenShm_ && (screenShm_->image->width != w || screenShm_->image->height != h)) {
                detachShm(screenShm_);
                screenShm_ = nullptr;
            }
            if (!screenShm_)
                screenShm_ = attachShm(w, h);
            if (screenShm_ &&
                XShmGetImage(display_, root_, screenShm_->image, area.left, area.top, AllPlanes)) {
                x11BackendCopyImage(screenShm_->image, w, h, pixels->data(),
                                    static_cast<size_t>(w));
                return true;
            }
            shmFailed = true;
        }
        XImage* image = XGetImage(display_, root_, area.left, area.top, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image)
            return false;
        if (shmFailed) {
            // The plain read works where the segment did not: every later
            // read goes the plain way.
            if (screenShm_)
                detachShm(screenShm_);
            screenShm_ = nullptr;
            screenShmWanted_ = false;
        }
        x11BackendCopyImage(image, w, h, pixels->data(), static_cast<size_t>(w));
        XDestroyImage(image);
        return true;
    }

    void layeredChanged(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return;
        if ((w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_ALPHA)) {
            unsigned long opacity =
                static_cast<unsigned long>(w->layerAlpha) * 0xFFFFFFFFul / 255ul;
            XChangeProperty(display_, n->xwin, atoms_[kOpacity], XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&opacity), 1);
        } else {
            XDeleteProperty(display_, n->xwin, atoms_[kOpacity]);
        }
        if ((w->exStyle & WS_EX_LAYERED) && (w->layerFlags & (LWA_COLORKEY | kLayerPerPixel)))
            applyShape(w);
        else
            XShapeCombineMask(display_, n->xwin, ShapeBounding, 0, 0, 0, ShapeSet);
        XFlush(display_);
    }

    void showCursor(HCURSOR cursor) override {
        ::Cursor c = cursorFor(cursor);
        for (auto& entry : windows_)
            XDefineCursor(display_, entry.first, c);
        XFlush(display_);
    }

    void forgetCursor(HCURSOR cursor) override {
        auto it = cursors_.find(cursor);
        if (it == cursors_.end())
            return;
        if (it->second)
            XFreeCursor(display_, it->second);
        cursors_.erase(it);
    }

    void grabPointer(Window* top, bool on) override {
        auto* n = static_cast<Native*>(top->native);
        if (on && n) {
            XGrabPointer(display_, n->xwin, False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime);
        } else if (!on) {
            XUngrabPointer(display_, CurrentTime);
        }
        XFlush(display_);
    }

    void warpPointer(int x, int y) override {
        XWarpPointer(display_, 0, root_, 0, 0, 0, 0, x, y);
        XFlush(display_);
    }

    int eventFd() override { return ConnectionNumber(display_); }
    void sync() override { XSync(display_, False); }
    bool eventsPending() override { return XPending(display_) > 0; }

    void dispatchEvents() override {
        std::unique_lock dispatching(dispatchMutex_, std::try_to_lock);
        if (!dispatching.owns_lock())
            return;
        for (;;) {
            while (XPending(display_)) {
                XEvent ev;
                XNextEvent(display_, &ev);
                if (XFilterEvent(&ev, 0))
                    continue;
                handle(ev);
            }
            if (!resyncDeferred_)
                break;
            resyncDeferred_ = false;
            resyncKeys();
            if (!resyncDeferred_)
                break;
        }
    }

    void* nativeDisplay() override { return display_; }

    std::string penSourceName() override { return xiOpcode_ ? "xinput2" : ""; }
    std::vector<PlatPenDeviceEntry> penDevices() override { return pens_.entries(); }
    void resetScreenSaver() override {
        XResetScreenSaver(display_);
        XFlush(display_);
    }

    unsigned long nativeId(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        return n ? n->xwin : 0;
    }

    bool readNative(Window* w, std::vector<uint32_t>* pixels, int* width, int* height) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n || n->inputOnly || w->store.width <= 0 || w->store.height <= 0)
            return false;
        XSync(display_, False);
        XImage* image = XGetImage(display_, n->xwin, 0, 0, static_cast<unsigned>(w->store.width),
                                  static_cast<unsigned>(w->store.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        *width = w->store.width;
        *height = w->store.height;
        pixels->resize(static_cast<size_t>(*width) * *height);
        x11BackendCopyImage(image, *width, *height, pixels->data(), static_cast<size_t>(*width));
        XDestroyImage(image);
        return true;
    }

    bool nativeShape(Window* w, std::vector<RECT>* rects) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return false;
        XSync(display_, False);
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(display_, n->xwin, ShapeBounding, &count, &ordering);
        rects->clear();
        for (int i = 0; i < count; ++i)
            rects->push_back(RECT{r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
        if (r)
            XFree(r);
        return true;
    }

    bool nativeOrigin(Window* w, POINT* origin) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return false;
        int x = 0, y = 0;
        ::Window child;
        if (!XTranslateCoordinates(display_, n->xwin, root_, 0, 0, &x, &y, &child))
            return false;
        *origin = POINT{x, y};
        return true;
    }

    HWND nativeTransientFor(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        ::Window owner = 0;
        if (!n || !XGetTransientForHint(display_, n->xwin, &owner))
            return nullptr;
        return windowOf(owner);
    }

    std::string nativeType(Window* w) override {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return std::string();
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(display_, n->xwin, atoms_[kWindowType], 0, 1, False, XA_ATOM, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1) {
            if (char* text = XGetAtomName(display_, *reinterpret_cast<Atom*>(data))) {
                name = text;
                XFree(text);
            }
        }
        if (data)
            XFree(data);
        return name;
    }

    std::vector<std::string> nativeStates(Window* w) override {
        return atomNames(w, atoms_[kState]);
    }

    std::vector<std::string> nativeActions(Window* w) override {
        return atomNames(w, XInternAtom(display_, "_NET_WM_ALLOWED_ACTIONS", False));
    }

    // The names in an atom list property of a top-level window.
    std::vector<std::string> atomNames(Window* w, Atom property) {
        auto* n = static_cast<Native*>(w->native);
        std::vector<std::string> names;
        if (!n)
            return names;
        XSync(display_, False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, n->xwin, property, 0, 32, False, XA_ATOM, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            for (unsigned long i = 0; i < items; ++i)
                if (char* text = XGetAtomName(display_, reinterpret_cast<Atom*>(data)[i])) {
                    names.emplace_back(text);
                    XFree(text);
                }
        }
        if (data)
            XFree(data);
        return names;
    }

    // The root's child under the pointer or, where that is not one of ours
    // (a manager's frame holds the client), the window under the pointer
    // one level down; 0 when there is none.
    ::Window windowUnderPointer() {
        ::Window rootReturn, child = 0;
        int rx, ry, wx, wy;
        unsigned mask;
        if (!XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask))
            return 0;
        ::Window inner = 0;
        if (child && !windows_.count(child) &&
            XQueryPointer(display_, child, &rootReturn, &inner, &rx, &ry, &wx, &wy, &mask))
            return inner;
        return child;
    }

    // The keyboard goes to one of the process's windows: the focus is on
    // one (or on a native window inside one, the OpenGL drawable), or
    // follows the pointer while the pointer is over one.
    bool keyboardIsOurs() {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == PointerRoot)
            focus = windowUnderPointer();
        for (int depth = 0; focus && focus != root_ && depth < 8; ++depth) {
            if (windows_.count(focus))
                return true;
            ::Window rootReturn, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            focus = parent;
        }
        return false;
    }

    // The process's top-level window the display shows under the pointer;
    // null when it is none of ours (another client's, or a frame whose
    // client was taken down and that the manager has not taken away yet).
    HWND topLevelUnderPointer() {
        const auto found = windows_.find(windowUnderPointer());
        return found == windows_.end() ? nullptr : found->second;
    }

    // Whether a viewable window of the root's tree, or one level down (a
    // manager's frame holds its client), carries the process id.
    bool processWindowShown(long pid) {
        XSync(display_, False);
        auto carries = [&](::Window xwin) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            bool found = XGetWindowProperty(display_, xwin, atoms_[kPid], 0, 1, False, XA_CARDINAL,
                                            &type, &format, &items, &after, &data) == Success &&
                         data && items == 1 && *reinterpret_cast<long*>(data) == pid;
            if (data)
                XFree(data);
            XWindowAttributes a;
            return found && XGetWindowAttributes(display_, xwin, &a) && a.map_state == IsViewable;
        };
        auto children = [&](::Window parent) {
            std::vector<::Window> out;
            ::Window rootReturn, parentReturn, *list = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, parent, &rootReturn, &parentReturn, &list, &count) && list) {
                out.assign(list, list + count);
                XFree(list);
            }
            return out;
        };
        for (::Window top : children(root_)) {
            if (carries(top))
                return true;
            for (::Window inner : children(top))
                if (carries(inner))
                    return true;
        }
        return false;
    }

    // Test hooks.
    bool fakeKey(UINT vk, bool down) {
        KeySym ks = keysymOf(vk);
        if (!ks)
            return false;
        KeyCode code = XKeysymToKeycode(display_, ks);
        if (!code)
            code = borrowKeycode(ks);
        if (!code)
            return false;
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        XFlush(display_);
        return true;
    }
    bool fakeMotion(int x, int y) {
        XTestFakeMotionEvent(display_, screen_, x, y, CurrentTime);
        XFlush(display_);
        return true;
    }
    bool fakeButton(int button, bool down, unsigned delayMs) {
        static const unsigned kX[] = {0, 1, 3, 2, 8, 9};
        if (button < 1 || button > 5)
            return false;
        XTestFakeButtonEvent(display_, kX[button], down ? True : False, delayMs);
        XFlush(display_);
        return true;
    }
    bool fakeWheel(int notches, bool horizontal) {
        const unsigned button = horizontal ? (notches > 0 ? 7u : 6u) : (notches > 0 ? 4u : 5u);
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
            XTestFakeButtonEvent(display_, button, True, CurrentTime);
            XTestFakeButtonEvent(display_, button, False, CurrentTime);
        }
        XFlush(display_);
        return true;
    }
    bool sendDelete(Window* w) {
        auto* n = static_cast<Native*>(w->native);
        if (!n)
            return false;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = n->xwin;
        ev.xclient.message_type = atoms_[kProtocols];
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(atoms_[kDeleteWindow]);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, n->xwin, False, NoEventMask, &ev);
        XFlush(display_);
        return true;
    }

private:
    enum {
        kProtocols,
        kDeleteWindow,
        kNetWmName,
        kUtf8,
        kFrameExtents,
        kWorkArea,
        kOpacity,
        kMotifHints,
        kPid,
        kWindowType,
        kTypeNormal,
        kTypeDialog,
        kTypePopupMenu,
        kTypeTooltip,
        kTypeUtility,
        kTypeNotification,
        kState,
        kStateMaxVert,
        kStateMaxHorz,
        kRequestFrameExtents,
        kSupportingWmCheck,
        kStateFullScreen,
        kUserTime,
        kAtomCount
    };

    static bool classIs(const Window* w, const char16_t* name) {
        return w->cls && w->cls->name == name;
    }

    // Windows the manager leaves alone (override-redirect): menus, tips and
    // the topmost popups that come and go under the pointer. They place
    // themselves and never take the focus from their owner.
    static bool unmanaged(const Window* w) {
        if (classIs(w, u"#32768") || classIs(w, u"tooltips_class32"))
            return true;
        return (w->style & WS_POPUP) && (w->exStyle & WS_EX_TOPMOST);
    }

    // What the window is to the manager (_NET_WM_WINDOW_TYPE).
    static int windowType(const Window* w) {
        if (classIs(w, u"#32768"))
            return kTypePopupMenu;
        if (classIs(w, u"tooltips_class32"))
            return kTypeTooltip;
        if (unmanaged(w))
            return kTypeNotification;
        if (classIs(w, u"#32770") || (w->exStyle & WS_EX_DLGMODALFRAME))
            return kTypeDialog;
        if (w->exStyle & WS_EX_TOOLWINDOW)
            return kTypeUtility;
        if (w->owner && (w->style & WS_CAPTION) == WS_CAPTION && !(w->style & WS_THICKFRAME))
            return kTypeDialog;
        return kTypeNormal;
    }

    // Under a window manager, the frame it will draw around a captioned
    // window is asked for before the first window is made
    // (_NET_REQUEST_FRAME_EXTENTS on a window that is never shown), so the
    // first window is placed with its frame inside the work area. A manager
    // that does not answer within a second leaves the frame unknown until
    // the first window maps.
    void probeFrame() {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        const bool managed =
            XGetWindowProperty(display_, root_, atoms_[kSupportingWmCheck], 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) == Success &&
            data && items == 1;
        if (data)
            XFree(data);
        if (!managed)
            return;
        // Two windows are asked about: one the user may resize and one of
        // fixed size, which a manager frames without a resize handle.
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        ::Window probes[2];
        bool answered[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            probes[i] = XCreateWindow(display_, root_, 0, 0, 100, 100, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWEventMask, &a);
            Atom normal = atoms_[kTypeNormal];
            XChangeProperty(display_, probes[i], atoms_[kWindowType], XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&normal), 1);
            if (i == 1) {
                XSizeHints size{};
                size.flags = PMinSize | PMaxSize;
                size.min_width = size.max_width = 100;
                size.min_height = size.max_height = 100;
                XSetWMNormalHints(display_, probes[i], &size);
                writeMotifHints(probes[i], true, true, false);
            }
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = probes[i];
            ev.xclient.message_type = atoms_[kRequestFrameExtents];
            ev.xclient.format = 32;
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &ev);
        }
        XFlush(display_);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (!answered[0] || !answered[1]) {
            XEvent got;
            bool any = false;
            for (int i = 0; i < 2; ++i) {
                if (answered[i] ||
                    !XCheckTypedWindowEvent(display_, probes[i], PropertyNotify, &got))
                    continue;
                any = true;
                if (got.xproperty.atom != atoms_[kFrameExtents])
                    continue;
                answered[i] = true;
                RECT frame;
                if (!readExtents(probes[i], &frame))
                    continue;
                if (i == 0) {
                    knownFrame_ = frame;
                } else {
                    knownFixedFrame_ = frame;
                }
            }
            if (any)
                continue;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long waited =
                (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (waited >= 1000)
                break;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            if (!XPending(display_))
                poll(&fd, 1, static_cast<int>(1000 - waited));
        }
        for (::Window probe : probes)
            XDestroyWindow(display_, probe);
        XFlush(display_);
    }

    // The frame extents published on a window (left, right, top, bottom
    // as the manager gives them) as insets.
    bool readExtents(::Window xwin, RECT* frame) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, xwin, atoms_[kFrameExtents], 0, 4, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data) != Success ||
            !data || items < 4) {
            if (data)
                XFree(data);
            return false;
        }
        auto* v = reinterpret_cast<long*>(data);
        *frame = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[2]), static_cast<LONG>(v[1]),
                      static_cast<LONG>(v[3])};
        XFree(data);
        return true;
    }

    void loadMonitors() {
        monitors_.clear();
        int count = 0;
        int eventBase, errorBase;
        if (XRRQueryExtension(display_, &eventBase, &errorBase)) {
            XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
            for (int i = 0; info && i < count; ++i) {
                MonitorDesc m;
                m.rect = RECT{info[i].x, info[i].y, info[i].x + info[i].width,
                              info[i].y + info[i].height};
                m.work = m.rect;
                m.primary = info[i].primary != 0;
                monitors_.push_back(m);
            }
            if (info)
                XRRFreeMonitors(info);
        }
        if (monitors_.empty()) {
            MonitorDesc m;
            m.rect = m.work =
                RECT{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
            m.primary = true;
            monitors_.push_back(m);
        }
        bool anyPrimary = false;
        for (auto& m : monitors_)
            anyPrimary |= m.primary;
        if (!anyPrimary)
            monitors_.front().primary = true;
        // The window manager's work area, when it publishes one.
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, root_, atoms_[kWorkArea], 0, 4, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && items >= 4 && format == 32) {
            auto* v = reinterpret_cast<long*>(data);
            RECT work{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                      static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
            for (auto& m : monitors_) {
                RECT r = platRectIntersect(m.rect, work);
                if (!platRectEmpty(r))
                    m.work = r;
            }
        }
        if (data)
            XFree(data);
    }

    void nativeChildAdded(unsigned long xid, HWND owner) override {
        overlaid_[::Window(xid)] = owner;
        XSelectInput(display_, ::Window(xid), ExposureMask);
        XFlush(display_);
    }

    void nativeChildRemoved(unsigned long xid) override { overlaid_.erase(::Window(xid)); }

    // XInput 2.2 on the connection: the pointer devices are classified and
    // the pens' events selected on every window; the device list is read
    // again whenever the server's hierarchy changes (a tablet plugged in).
    void startPenSource() {
        int event, error;
        if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error)) {
            xiOpcode_ = 0;
            return;
        }
        int major = 2, minor = 2;
        if (XIQueryVersion(display_, &major, &minor) != Success || major * 100 + minor < 202) {
            xiOpcode_ = 0;
            return;
        }
        overrides_ = PlatPen::loadOverrides();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_HierarchyChanged);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display_, root_, &mask, 1);
        readPenDevices();
    }

    void readPenDevices() {
        RECT screen = monitors_.front().rect;
        for (const MonitorDesc& m : monitors_) {
            screen.left = std::min(screen.left, m.rect.left);
            screen.top = std::min(screen.top, m.rect.top);
            screen.right = std::max(screen.right, m.rect.right);
            screen.bottom = std::max(screen.bottom, m.rect.bottom);
        }
        pens_.clear();
        for (PlatX11Pen::Device& d : PlatX11Pen::queryDevices(display_))
            pens_.adopt(std::move(d), overrides_, screen);
        std::vector<int> previous = penIds_;
        penIds_ = pens_.penIds();
        const std::vector<int> touchIds = pens_.touchIds();
        std::vector<::Window> xwins;
        {
            std::lock_guard guard(lock());
            for (const auto& entry : windows_)
                xwins.push_back(entry.first);
        }
        for (::Window xwin : xwins)
            PlatX11Pen::selectPenEvents(display_, xwin, penIds_, previous, touchIds);
        XFlush(display_);
    }

    void handleXInput(XGenericEventCookie& cookie) {
        if (!XGetEventData(display_, &cookie))
            return;
        if (cookie.evtype == XI_HierarchyChanged)
            readPenDevices();
        else
            pens_.handle(cookie.evtype, cookie.data);
        XFreeEventData(display_, &cookie);
    }

    HWND windowOf(::Window xwin) {
        auto it = windows_.find(xwin);
        return it == windows_.end() ? nullptr : it->second;
    }

    // The window of ours a pointer event's position lies in, as the server
    // saw it: the event's window when the position is inside it. A press
    // outside its window was reported to the window that grabbed the
    // pointer, not the one under it.
    HWND pointerIn(HWND hwnd, int x, int y, int sameScreen) {
        if (!hwnd || !sameScreen || x < 0 || y < 0)
            return nullptr;
        std::lock_guard guard(lock());
        Window* w = find(hwnd);
        if (!w || x >= w->store.width || y >= w->store.height)
            return nullptr;
        return hwnd;
    }

    // Whether the display shows one of our windows: with a report (its
    // MapNotify or UnmapNotify) the mark is set first. False for a window
    // that is no longer ours.
    bool shownByDisplay(HWND hwnd, std::optional<bool> report = std::nullopt) {
        std::lock_guard guard(lock());
        Window* w = find(hwnd);
        auto* n = w ? static_cast<Native*>(w->native) : nullptr;
        if (!n)
            return false;
        if (report)
            n->shownByDisplay = *report;
        return n->shownByDisplay;
    }

    void handle(XEvent& ev) {
        if (ev.type == GenericEvent && xiOpcode_ && ev.xcookie.extension == xiOpcode_) {
            handleXInput(ev.xcookie);
            return;
        }
        if ((ev.type == UnmapNotify || ev.type == DestroyNotify) && ev.xany.window &&
            ev.xany.window == awaitedFrame_)
            awaitedFrameGone_ = true;
        HWND hwnd;
        {
            std::lock_guard guard(lock());
            hwnd = windowOf(ev.xany.window);
        }
        switch (ev.type) {
        case Expose: {
            if (!hwnd) {
                // An overlaid native child lost what covered it: the
                // display keeps no copy of its pixels, so its owner paints
                // them again.
                HWND owner = nullptr;
                {
                    std::lock_guard guard(lock());
                    auto it = overlaid_.find(ev.xexpose.window);
                    if (it != overlaid_.end())
                        owner = it->second;
                }
                if (owner) {
                    RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                           ev.xexpose.y + ev.xexpose.height};
                    RedrawWindow(owner, &r, nullptr, RDW_INVALIDATE);
                }
                return;
            }
            focusOnceViewable(hwnd, ev.xexpose.window);
            RECT clientArea;
            {
                std::lock_guard guard(lock());
                Window* w = find(hwnd);
                if (!w)
                    return;
                RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                       ev.xexpose.y + ev.xexpose.height};
                present(w, r);
                RECT c = clientInStore(w);
                clientArea = platRectOffset(r, -c.left, -c.top);
                w->ncDirty = true;
            }
            RedrawWindow(hwnd, &clientArea, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            return;
        }
        case ConfigureNotify:
            if (hwnd)
                followDisplay(hwnd, ev.xconfigure.window, ev.xconfigure.width,
                              ev.xconfigure.height);
            return;
        case MapNotify:
            if (hwnd) {
                (void)shownByDisplay(hwnd, true);
                focusOnceViewable(hwnd, ev.xmap.window);
            }
            return;
        case UnmapNotify:
            if (hwnd)
                (void)shownByDisplay(hwnd, false);
            return;
        case ReparentNotify: {
            // The manager took the window into its frame (or gave it back):
            // its place on the screen is the frame's now.
            if (!hwnd)
                return;
            // Taken into a frame before the manager shows it, the window is
            // where the manager made the frame, not yet where it places it:
            // the manager tells that place once it has put it there.
            if (!shownByDisplay(hwnd))
                return;
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, ev.xreparent.window, &a))
                followDisplay(hwnd, ev.xreparent.window, a.width, a.height);
            return;
        }
        case EnterNotify:
            // A grab that ended (a popup menu's) may have taken key releases
            // with it.
            if (ev.xcrossing.mode == NotifyUngrab)
                resyncKeys();
            return;
        case ClientMessage:
            if (hwnd && ev.xclient.message_type == atoms_[kProtocols] &&
                static_cast<Atom>(ev.xclient.data.l[0]) == atoms_[kDeleteWindow])
                PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        case MotionNotify: {
            // Only motions that follow each other merge: a pen's XI2 events
            // lie between its core copies and must be seen first. A motion
            // with a button held is a sample of a drag (a stroke's path runs
            // through every one of them), so only hovering merges.
            constexpr unsigned kButtons =
                Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
            while (!(ev.xmotion.state & kButtons) && XEventsQueued(display_, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(display_, &next);
                if (next.type != MotionNotify || (next.xmotion.state & kButtons))
                    break;
                XNextEvent(display_, &ev);
            }
            if (pens_.coreFromPen(ev.xmotion.time, ev.xmotion.x_root, ev.xmotion.y_root))
                return;
            if (pathAfterPress_.pending && (ev.xmotion.state & kButtons))
                replayPathSincePress(POINT{ev.xmotion.x_root, ev.xmotion.y_root});
            HWND over = pointerIn(hwnd, ev.xmotion.x, ev.xmotion.y, ev.xmotion.same_screen);
            PlatInput::mouseMove(POINT{ev.xmotion.x_root, ev.xmotion.y_root}, over);
            return;
        }
        case ButtonPress:
        case ButtonRelease: {
            if (pens_.coreFromPen(ev.xbutton.time, ev.xbutton.x_root, ev.xbutton.y_root))
                return;
            bool down = ev.type == ButtonPress;
            POINT p{ev.xbutton.x_root, ev.xbutton.y_root};
            HWND over = pointerIn(hwnd, ev.xbutton.x, ev.xbutton.y, ev.xbutton.same_screen);
            if (ev.xbutton.button >= 1 && ev.xbutton.button <= 3) {
                pathAfterPress_ = PathAfterPress{down, ev.xbutton.time, p};
            }
            const auto stamp = static_cast<uint32_t>(ev.xbutton.time);
            switch (ev.xbutton.button) {
            case 1:
                PlatInput::mouseButton(1, down, p, over, stamp);
                break;
            case 2:
                PlatInput::mouseButton(3, down, p, over, stamp);
                break;
            case 3:
                PlatInput::mouseButton(2, down, p, over, stamp);
                break;
            case 4:
            case 5:
                if (down)
                    PlatInput::mouseWheel(ev.xbutton.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA, p,
                                          false, over);
                break;
            case 6:
            case 7:
                if (down)
                    PlatInput::mouseWheel(ev.xbutton.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA, p,
                                          true, over);
                break;
            case 8:
                PlatInput::mouseButton(4, down, p, over, stamp);
                break;
            case 9:
                PlatInput::mouseButton(5, down, p, over, stamp);
                break;
            default:
                break;
            }
            return;
        }
        case KeyPress:
        case KeyRelease: {
            KeySym ks = XLookupKeysym(&ev.xkey, 0);
            UINT vk = PlatKeys::fromKeysym(ks);
            if (!vk)
                return;
            std::u16string text;
            if (ev.type == KeyPress) {
                char buffer[32];
                KeySym ignored;
                int n;
                XIC xic = nullptr;
                {
                    std::lock_guard guard(lock());
                    if (Window* w = find(hwnd))
                        if (auto* native = static_cast<Native*>(w->native))
                            xic = native->xic;
                }
                if (xic) {
                    Status status;
                    n = Xutf8LookupString(xic, &ev.xkey, buffer, sizeof buffer - 1, &ignored,
                                          &status);
                    if (status != XLookupChars && status != XLookupBoth)
                        n = 0;
                } else {
                    n = XLookupString(&ev.xkey, buffer, sizeof buffer - 1, &ignored, nullptr);
                }
                buffer[std::max(n, 0)] = 0;
                text = platToUtf16(buffer);
                if (vk == VK_DELETE || (!text.empty() && text[0] == 0x7F && vk != VK_BACK))
                    text.clear();
            }
            PlatInput::key(vk, ev.type == KeyPress, text, true);
            return;
        }
        case FocusIn: {
            // While the keyboard was elsewhere (the manager's, another
            // program's, a grab's) keys may have gone up unseen: the state
            // is read again so that no modifier stays held.
            if (hwnd)
                resyncKeys();
            if (!hwnd || ev.xfocus.mode != NotifyNormal || GetActiveWindow() == hwnd)
                return;
            // A focus change asked for earlier may arrive after a later one
            // (a popup activated while its owner's focus was on the way):
            // only the window that holds the focus now is activated.
            ::Window focus = None;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            if (focus != ev.xfocus.window || activeAwaitsMap())
                return;
            if (keepFocusOnActive(hwnd))
                return;
            activate(hwnd, WA_ACTIVE, true);
            return;
        }
        case FocusOut: {
            // The focus went to another client (an override-redirect popup
            // that lost it hears of it this way only): our active window is
            // no longer active. Focus moving to one of our own windows
            // arrives there as FocusIn and activates that one instead.
            if (!hwnd || ev.xfocus.mode != NotifyNormal || ev.xfocus.detail == NotifyInferior)
                return;
            ::Window focus = None;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            if (focus != None && focus != PointerRoot && windows_.count(focus))
                return;
            if (GetActiveWindow() == hwnd)
                deactivateFromDisplay(hwnd);
            return;
        }
        case LeaveNotify:
            if (ev.xcrossing.mode == NotifyUngrab)
                resyncKeys();
            // A grab that ends with the pointer elsewhere leaves the window
            // too (the pointer went out while the window held it).
            if ((ev.xcrossing.mode == NotifyNormal || ev.xcrossing.mode == NotifyUngrab) &&
                ev.xcrossing.detail != NotifyInferior) {
                PlatInput::pointerLeft();
                PlatPen::leftWindows();
            }
            return;
        case PropertyNotify:
            if (hwnd && ev.xproperty.atom == atoms_[kFrameExtents])
                readFrameExtents(hwnd, ev.xproperty.window);
            return;
        case MappingNotify:
            XRefreshKeyboardMapping(&ev.xmapping);
            return;
        default:
            return;
        }
    }

    // A manager may give the keyboard to a window of ours that the program
    // did not activate: xfwm4 focuses a window mapped while the window it
    // is transient for holds the focus, whatever its user time says (a
    // panel's overlay of controls, shown with its panel). A window without
    // the manager's frame is never activated by the user through the
    // manager (its clicks reach the program, which activates it as they
    // ask), so the keyboard goes back to the program's active window.
    // True when it did.
    bool keepFocusOnActive(HWND focused) {
        HWND active = GetActiveWindow();
        if (!active || active == focused)
            return false;
        ::Window target = None;
        {
            std::lock_guard guard(lock());
            Window* w = find(focused);
            auto* n = w ? static_cast<Native*>(w->native) : nullptr;
            Window* a = find(active);
            auto* an = a ? static_cast<Native*>(a->native) : nullptr;
            if (!n || n->decorated || unmanaged(w) || !an || an->inputOnly || !an->mapped)
                return false;
            target = an->xwin;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, target, &attributes) ||
            attributes.map_state != IsViewable)
            return false;
        XSetInputFocus(display_, target, RevertToParent, CurrentTime);
        XFlush(display_);
        return true;
    }

    // Whether the program's active window was activated before the manager
    // mapped it and is still to take the keyboard. Until it does, a focus
    // that reaches another of our windows is the answer to an older request
    // of ours (the manager maps windows in its own time): taken as the
    // user's choice, it would make a pane shown earlier active again and
    // raise it over the palettes laid above it since.
    bool activeAwaitsMap() {
        HWND active = GetActiveWindow();
        std::lock_guard guard(lock());
        Window* w = active ? find(active) : nullptr;
        auto* n = w ? static_cast<Native*>(w->native) : nullptr;
        return n && n->focusOnMap && !n->inputOnly;
    }

    // A window activated while the manager had yet to map it takes the
    // keyboard once it is viewable, if it is still the active one: the
    // manager may give the focus to whatever it maps last (another of our
    // windows, shown without activation), or to none. The client is mapped
    // before its frame, so this is asked again at its first exposure.
    void focusOnceViewable(HWND hwnd, ::Window xwin) {
        {
            std::lock_guard guard(lock());
            Window* w = find(hwnd);
            auto* n = w ? static_cast<Native*>(w->native) : nullptr;
            if (!n || !n->focusOnMap || n->inputOnly)
                return;
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, xwin, &a) || a.map_state != IsViewable)
                return;
            n->focusOnMap = false;
        }
        if (GetActiveWindow() != hwnd)
            return;
        XSetInputFocus(display_, xwin, RevertToParent, CurrentTime);
        XFlush(display_);
    }

    // The window's place and size as the display has them now (its
    // origin in root coordinates, whatever frame the manager put it in)
    // become the window's rectangle around its frame.
    void followDisplay(HWND hwnd, ::Window xwin, int width, int height) {
        int x = 0, y = 0;
        ::Window child;
        if (!XTranslateCoordinates(display_, xwin, root_, 0, 0, &x, &y, &child))
            return;
        RECT target;
        {
            std::lock_guard guard(lock());
            Window* w = find(hwnd);
            if (!w || (w->style & WS_MINIMIZE))
                return;
            POINT o = storeOrigin(w);
            if (o.x == x && o.y == y && w->store.width == width && w->store.height == height)
                return;
            // What the display has may be the place the program moved the
            // window from, the manager not having applied the move yet.
            if (auto* n = static_cast<Native*>(w->native)) {
                const RECT shown{x, y, x + width, y + height};
                if (!n->left.empty() && (!n->shownByDisplay || isPlaceLeft(n->left, shown)))
                    return;
                n->left.clear();
                n->asked = shown;
            }
            target = RECT{x - w->wmFrame.left, y - w->wmFrame.top, x + width + w->wmFrame.right,
                          y + height + w->wmFrame.bottom};
            applyingConfigure_ = true;
        }
        SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
        std::lock_guard guard(lock());
        applyingConfigure_ = false;
    }

    // The modifier keys the layer holds down but the server has up
    // (XQueryKeymap) go up, each as the release the program missed.
    void resyncKeys() {
        // The server's keyboard is compared with the layer's only once every
        // event it sent before is handled: a release still queued (keys and
        // wheel clicks given in one burst) is not yet missed, and taking it
        // early would drop Shift from the clicks queued before it. Events may
        // also arrive with the keymap's reply, so the queue is looked at again.
        char keymap[32] = {};
        if (XEventsQueued(display_, QueuedAlready) == 0)
            XQueryKeymap(display_, keymap);
        if (XEventsQueued(display_, QueuedAlready) > 0) {
            resyncDeferred_ = true;
            return;
        }
        auto down = [&](KeySym a, KeySym b) {
            for (KeySym ks : {a, b}) {
                KeyCode code = XKeysymToKeycode(display_, ks);
                if (code && (keymap[code / 8] & (1 << (code % 8))))
                    return true;
            }
            return false;
        };
        const struct {
            UINT vk;
            KeySym left, right;
        } keys[] = {
            {VK_MENU, XK_Alt_L, XK_Alt_R},
            {VK_CONTROL, XK_Control_L, XK_Control_R},
            {VK_SHIFT, XK_Shift_L, XK_Shift_R},
        };
        for (const auto& k : keys)
            if (GetAsyncKeyState(static_cast<int>(k.vk)) < 0 && !down(k.left, k.right))
                PlatInput::releaseUnseen(k.vk);
    }

    void readFrameExtents(HWND hwnd, ::Window xwin) {
        RECT frame;
        if (!readExtents(xwin, &frame))
            return;
        std::lock_guard guard(lock());
        Window* w = find(hwnd);
        // Only a captioned window's frame is the one the next captioned
        // window will get: the manager frames others differently (none for
        // a window without decorations).
        if (!w || (w->style & WS_CAPTION) != WS_CAPTION)
            return;
        // A manager clears the extents of a window it lets go (hidden): they
        // say nothing of the frame it draws.
        auto* n = static_cast<Native*>(w->native);
        if (!n || !n->mapped)
            return;
        if (n->fixedWidth > 0) {
            knownFixedFrame_ = frame;
        } else {
            knownFrame_ = frame;
        }
        // The store stays where it is; the window rectangle takes the frame.
        POINT o = storeOrigin(w);
        w->wmFrame = frame;
        LONG dx = o.x - frame.left - w->rect.left, dy = o.y - frame.top - w->rect.top;
        w->rect = platRectOffset(w->rect, dx, dy);
        w->rect.right = o.x + w->store.width + frame.right;
        w->rect.bottom = o.y + w->store.height + frame.bottom;
    }

    void applyShape(Window* w) {
        auto* n = static_cast<Native*>(w->native);
        std::vector<XRectangle> rects;
        // Without a compositor, per-pixel alpha shows as a shape: the pixels
        // with any coverage.
        auto hidden = [w](uint32_t p) { return layeredPixelUnseen(*w, p); };
        for (int y = 0; y < w->store.height; ++y) {
            const uint32_t* row = w->store.pixels + static_cast<size_t>(y) * w->store.stride;
            int x = 0;
            while (x < w->store.width) {
                while (x < w->store.width && hidden(row[x]))
                    ++x;
                int start = x;
                while (x < w->store.width && !hidden(row[x]))
                    ++x;
                if (x > start)
                    rects.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                                               static_cast<unsigned short>(x - start), 1});
            }
        }
        XShapeCombineRectangles(display_, n->xwin, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, YXBanded);
    }

    ::Cursor cursorFor(HCURSOR cursor) {
        auto it = cursors_.find(cursor);
        if (it != cursors_.end())
            return it->second;
        ::Cursor c = 0;
        PlatCursorInfo info;
        if (!cursor) {
            c = blankCursor();
        } else if (platCursorInfo(cursor, &info)) {
            if (info.systemId)
                c = XCreateFontCursor(display_, fontShape(info.systemId));
            else if (!info.argb.empty())
                c = pixelCursor(info.argb.data(), info.width, info.height, info.hotX, info.hotY);
            else
                c = pictureCursor(info);
        }
        cursors_[cursor] = c;
        return c;
    }

    static unsigned fontShape(WORD id) {
        switch (id) {
        case kIdcIBeam:
            return XC_xterm;
        case kIdcWait:
        case kIdcAppStarting:
            return XC_watch;
        case kIdcCross:
            return XC_crosshair;
        case kIdcUpArrow:
            return XC_sb_up_arrow;
        case kIdcSizeNWSE:
            return XC_bottom_right_corner;
        case kIdcSizeNESW:
            return XC_bottom_left_corner;
        case kIdcSizeWE:
            return XC_sb_h_double_arrow;
        case kIdcSizeNS:
            return XC_sb_v_double_arrow;
        case kIdcSizeAll:
            return XC_fleur;
        case kIdcNo:
            return XC_pirate;
        case kIdcHand:
            return XC_hand2;
        case kIdcHelp:
            return XC_question_arrow;
        default:
            return XC_left_ptr;
        }
    }

    ::Cursor blankCursor() {
        char zero = 0;
        Pixmap p = XCreateBitmapFromData(display_, root_, &zero, 1, 1);
        XColor black{};
        ::Cursor c = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
        XFreePixmap(display_, p);
        return c;
    }

    // A full-colour cursor (0xAARRGGBB, premultiplied, top row first)
    // through Xcursor. A server whose cursors are smaller than the picture
    // gets the two-colour cursor of its top-left part instead.
    ::Cursor pixelCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) {
        unsigned bestW = 0, bestH = 0;
        XQueryBestCursor(display_, root_, unsigned(width), unsigned(height), &bestW, &bestH);
        if (unsigned(width) <= bestW && unsigned(height) <= bestH) {
            if (XcursorImage* image = XcursorImageCreate(width, height)) {
                image->xhot = unsigned(std::min(hotX, width - 1));
                image->yhot = unsigned(std::min(hotY, height - 1));
                std::copy(argb, argb + size_t(width) * size_t(height), image->pixels);
                ::Cursor c = XcursorImageLoadCursor(display_, image);
                XcursorImageDestroy(image);
                if (c)
                    return c;
            }
        }
        const int w = std::max(1, std::min(width, int(bestW ? bestW : 32)));
        const int h = std::max(1, std::min(height, int(bestH ? bestH : 32)));
        std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = argb[size_t(y) * size_t(width) + size_t(x)];
                uint8_t* p = bgra.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
                p[3] = uint8_t(v >> 24);
            }
        return twoColourCursor(bgra.data(), w, h, hotX, hotY);
    }

    // A two-colour cursor from blue, green, red, alpha pixels: dark opaque
    // pixels black, light ones white, transparent ones absent.
    ::Cursor twoColourCursor(const uint8_t* bgra, int width, int height, int hotX, int hotY) {
        int rowBytes = (width + 7) / 8;
        std::vector<char> source(static_cast<size_t>(rowBytes) * height, 0);
        std::vector<char> mask(source.size(), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
                if (p[3] < 128)
                    continue;
                size_t byte = static_cast<size_t>(y) * rowBytes + x / 8;
                mask[byte] = static_cast<char>(mask[byte] | (1 << (x % 8)));
                if (p[0] + p[1] + p[2] < 384)
                    source[byte] = static_cast<char>(source[byte] | (1 << (x % 8)));
            }
        Pixmap s =
            XCreateBitmapFromData(display_, root_, source.data(), static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
        Pixmap m = XCreateBitmapFromData(display_, root_, mask.data(), static_cast<unsigned>(width),
                                         static_cast<unsigned>(height));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        ::Cursor c = XCreatePixmapCursor(display_, s, m, &black, &white,
                                         static_cast<unsigned>(std::clamp(hotX, 0, width - 1)),
                                         static_cast<unsigned>(std::clamp(hotY, 0, height - 1)));
        XFreePixmap(display_, s);
        XFreePixmap(display_, m);
        return c;
    }

    // The picture of a pack cursor, in two colours.
    ::Cursor pictureCursor(const PlatCursorInfo& info) {
        PlatImaging::Decoded d;
        if (PlatImaging::decode(info.picture, info.pictureSize, d) != Gdiplus::Ok ||
            d.width > 256 || d.height > 256)
            return XCreateFontCursor(display_, XC_left_ptr);
        return twoColourCursor(d.pixels.get(), d.width, d.height, info.hotX, info.hotY);
    }

    static KeySym keysymOf(UINT vk) {
        if (vk >= 'A' && vk <= 'Z')
            return XK_a + (vk - 'A');
        if (vk >= '0' && vk <= '9')
            return XK_0 + (vk - '0');
        if (vk >= VK_F1 && vk <= VK_F24)
            return XK_F1 + (vk - VK_F1);
        switch (vk) {
        case VK_MENU:
            return XK_Alt_L;
        case VK_SHIFT:
            return XK_Shift_L;
        case VK_CONTROL:
            return XK_Control_L;
        case VK_RETURN:
            return XK_Return;
        case VK_ESCAPE:
            return XK_Escape;
        case VK_SPACE:
            return XK_space;
        case VK_TAB:
            return XK_Tab;
        case VK_BACK:
            return XK_BackSpace;
        case VK_DELETE:
            return XK_Delete;
        case VK_LEFT:
            return XK_Left;
        case VK_RIGHT:
            return XK_Right;
        case VK_UP:
            return XK_Up;
        case VK_DOWN:
            return XK_Down;
        case VK_HOME:
            return XK_Home;
        case VK_END:
            return XK_End;
        case VK_OEM_2:
            return XK_slash;
        case VK_OEM_PERIOD:
            return XK_period;
        case VK_OEM_MINUS:
            return XK_minus;
        case VK_OEM_4:
            return XK_bracketleft;
        case VK_OEM_6:
            return XK_bracketright;
        default:
            return 0;
        }
    }

    // Gives the keysym an unused keycode, for keys the server's keymap lacks.
    KeyCode borrowKeycode(KeySym ks) {
        int minCode, maxCode, perCode;
        XDisplayKeycodes(display_, &minCode, &maxCode);
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode),
                                          maxCode - minCode + 1, &perCode);
        KeyCode found = 0;
        for (int code = maxCode; map && code >= minCode && !found; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                if (map[(code - minCode) * perCode + i] != NoSymbol)
                    empty = false;
            if (empty)
                found = static_cast<KeyCode>(code);
        }
        if (map)
            XFree(map);
        if (!found)
            return 0;
        KeySym syms[2] = {ks, ks};
        XChangeKeyboardMapping(display_, found, 2, syms, 1);
        XSync(display_, False);
        return found;
    }

    // A window manager that takes the focus on a click holds the pointer
    // (a synchronous button grab) from the press until it lets the click
    // through, and the server folds every motion made meanwhile into one:
    // a stroke begun at once would lose its path up to the first motion the
    // program reads, drawn as a straight line instead. The server's motion
    // history still holds every position the pointer passed, so the path
    // between the press and that first motion is read back from it.
    struct PathAfterPress {
        bool pending = false;
        Time time = 0;
        POINT at{};
    };

    void replayPathSincePress(POINT reached) {
        const PathAfterPress press = pathAfterPress_;
        pathAfterPress_.pending = false;
        int count = 0;
        // Up to now: the held motions carry the time of their making but
        // the place the pointer had when the hold ended.
        XTimeCoord* history = XGetMotionEvents(display_, root_, press.time, CurrentTime, &count);
        if (!history)
            return;
        // A button's change enters the history as 0, 0 followed by the
        // place it was made at. The path runs from after the press's place
        // to the place of the next change of a button, the release.
        auto marker = [&](const XTimeCoord& c) {
            return c.x == 0 && c.y == 0 && (press.at.x != 0 || press.at.y != 0);
        };
        // The path begins after the press's own marker and place. A motion
        // made in the press's millisecond, just before it, lies ahead of the
        // marker and may name the very place of the press: taken for the
        // press's place, it made the marker the path's end and the press's
        // place a drag sample of its own, one more than a slower hand gives.
        auto atPress = [&](int i) {
            return i < count && history[i].x == press.at.x && history[i].y == press.at.y;
        };
        int first = -1;
        for (int i = 0; i + 1 < count && first < 0; ++i)
            if (marker(history[i]) && atPress(i + 1))
                first = i + 2;
        for (int i = 0; i < count && first < 0; ++i)
            if (atPress(i))
                first = i + 1;
        if (first < 0)
            first = 0;
        std::vector<POINT> path;
        for (int i = first; i < count; ++i) {
            if (marker(history[i])) {
                if (i + 1 < count)
                    path.push_back(POINT{history[i + 1].x, history[i + 1].y});
                break;
            }
            path.push_back(POINT{history[i].x, history[i].y});
        }
        XFree(history);
        // Without a hold this motion is the first the pointer made after
        // the press, and the history goes on with those still queued behind
        // it: only what lies before it is new. After a hold its place is
        // where the pointer was when the hold ended, which may lie past the
        // release the path ends with: all of the path is new.
        for (size_t i = 0; i < path.size(); ++i)
            if (path[i].x == reached.x && path[i].y == reached.y) {
                path.resize(i);
                break;
            }
        for (const POINT& p : path)
            PlatInput::mouseMove(p);
    }

    Display* display_;
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool shm_ = false;
    ShmStore* screenShm_ = nullptr; ///< the last screen read's pixels
    bool screenShmWanted_ = true;
    Atom atoms_[kAtomCount] = {};
    XIM im_ = nullptr;
    std::vector<MonitorDesc> monitors_;
    RECT knownFrame_{};
    std::optional<RECT> knownFixedFrame_; ///< the frame of a window of fixed size, once known
    std::map<::Window, HWND> windows_;
    std::map<::Window, HWND> overlaid_; ///< native children over a window's client area
    std::map<HCURSOR, ::Cursor> cursors_;
    std::mutex dispatchMutex_;
    // The frame of a window just hidden, watched until the manager takes it
    // off the screen, and whether it has.
    std::atomic<::Window> awaitedFrame_{0};
    std::atomic<bool> awaitedFrameGone_{false};
    bool applyingConfigure_ = false;
    PathAfterPress pathAfterPress_;
    // A key-state check that found events still queued, run again once they are handled.
    bool resyncDeferred_ = false;
    // The pen source (display thread only, apart from the entry list).
    int xiOpcode_ = 0;
    std::vector<PlatPen::OverrideRule> overrides_;
    PlatX11Pen::Source pens_;
    std::vector<int> penIds_;
};

X11Backend* gX11 = nullptr;

} // namespace

Backend* makeX11Backend() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    XInitThreads();
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return nullptr;
    gX11 = new X11Backend(d);
    return gX11;
}

} // namespace PlatWin

using namespace PlatWin;

bool platX11FakeKey(UINT virtualKey, bool down) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->fakeKey(virtualKey, down);
}

bool platX11FakeMotion(int x, int y) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->fakeMotion(x, y);
}

bool platX11FakeButton(int button, bool down, unsigned delayMs) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->fakeButton(button, down, delayMs);
}

bool platX11CursorImage(std::vector<uint32_t>* argb, int* width, int* height, int* hotX,
                        int* hotY) {
    std::lock_guard guard(lock());
    backend();
    if (!gX11)
        return false;
    auto* display = static_cast<Display*>(gX11->nativeDisplay());
    XSync(display, False);
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return false;
    *width = image->width;
    *height = image->height;
    *hotX = image->xhot;
    *hotY = image->yhot;
    // The pixels come as longs holding 32-bit ARGB values.
    argb->assign(size_t(image->width) * size_t(image->height), 0);
    for (size_t i = 0; i < argb->size(); ++i)
        (*argb)[i] = static_cast<uint32_t>(image->pixels[i]);
    XFree(image);
    return true;
}

bool platX11SetDpiResource(int dpi) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->setDpiResource(dpi);
}

bool platX11WindowTitle(HWND window, std::u16string* title) {
    const unsigned long id = platNativeWindowId(window);
    std::lock_guard guard(lock());
    backend();
    if (!gX11 || !id)
        return false;
    auto* display = static_cast<Display*>(gX11->nativeDisplay());
    XSync(display, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, id, name, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) != Success ||
        type != utf8 || format != 8) {
        if (data)
            XFree(data);
        return false;
    }
    *title = platToUtf16(std::string_view(reinterpret_cast<const char*>(data), count));
    XFree(data);
    return true;
}

bool platX11KeyboardIsOurs() {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->keyboardIsOurs();
}

HWND platX11TopLevelUnderPointer() {
    std::lock_guard guard(lock());
    backend();
    return gX11 ? gX11->topLevelUnderPointer() : nullptr;
}

bool platX11WindowManagerCaughtUp(int timeoutMs) {
    // A connection of its own, so that the answer is not taken among the
    // program's events. A manager handles its events in the order the
    // server sent them, and _NET_REQUEST_FRAME_EXTENTS is answered by a
    // property it sets on the asking window: once that property changes,
    // the manager has handled all that came before the request and sent
    // what it did about it (its requests reach the server in order).
    static Display* own = XOpenDisplay(nullptr);
    if (!own)
        return true;
    const ::Window root = DefaultRootWindow(own);
    const Atom check = XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(own, "_NET_SUPPORTED", False);
    const Atom request = XInternAtom(own, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(own, "_NET_FRAME_EXTENTS", False);
    bool managed = false;
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(own, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data && count == 1)
            managed = true;
        if (data)
            XFree(data);
        data = nullptr;
        bool offered = false;
        if (managed &&
            XGetWindowProperty(own, root, supported, 0, 4096, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                offered = offered || atoms[i] == request;
        }
        if (data)
            XFree(data);
        if (!managed || !offered)
            return true;
    }
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const ::Window asking = XCreateWindow(own, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                          CopyFromParent, CWEventMask, &attributes);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = asking;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    XSendEvent(own, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(own);
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!answered) {
        while (!answered && XPending(own)) {
            XEvent event;
            XNextEvent(own, &event);
            answered = event.type == PropertyNotify && event.xproperty.window == asking &&
                       event.xproperty.atom == extents;
        }
        const auto now = std::chrono::steady_clock::now();
        if (answered || now >= end)
            break;
        pollfd p{ConnectionNumber(own), POLLIN, 0};
        poll(&p, 1,
             int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
    }
    XDestroyWindow(own, asking);
    XSync(own, True);
    return answered;
}

bool platX11ProcessWindowShown(long processId) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->processWindowShown(processId);
}

bool platX11FakeWheel(int notches, bool horizontal) {
    std::lock_guard guard(lock());
    backend();
    return gX11 && gX11->fakeWheel(notches, horizontal);
}

bool platX11SendDeleteWindow(HWND window) {
    std::lock_guard guard(lock());
    backend();
    PlatWin::Window* w = find(window);
    return gX11 && w && isTopLevel(w) && gX11->sendDelete(w);
}

bool platX11RaiseFromOutside(HWND window) {
    const unsigned long id = platNativeWindowId(window);
    std::string name;
    {
        std::lock_guard guard(lock());
        backend();
        if (!gX11 || !id)
            return false;
        name = DisplayString(static_cast<Display*>(gX11->nativeDisplay()));
    }
    Display* other = XOpenDisplay(name.c_str());
    if (!other)
        return false;
    XRaiseWindow(other, id);
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}
