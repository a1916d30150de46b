#pragma once

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <string>
#include <vector>

/// The private interface between the window core and a display backend
/// (X11 or headless). The core owns the model; a backend mirrors top-level
/// windows on the display, shows their backing stores, reports monitors and
/// frame sizes, and turns the display's input into calls of `PlatInput`.
///
/// Threads: the core calls a backend with its lock held, except
/// `waitForEvents` and `dispatchEvents`, which run on a thread that waits
/// for messages without the lock.
namespace PlatWin {

struct MonitorDesc {
    RECT rect{};
    RECT work{};
    bool primary = false;
    std::u16string name;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual std::vector<MonitorDesc> monitors() = 0;
    /// The display's dots per inch (platDisplayDpi).
    virtual int dpi() { return 96; }
    /// The frame the window manager draws around a captioned window.
    virtual RECT wmFrame(DWORD style, DWORD exStyle) = 0;
    /// A system metric that depends on the display (frame and title-bar
    /// sizes); false leaves the layer's own value.
    virtual bool metric(int, int*) { return false; }

    virtual void created(Window*) {}
    virtual void destroyed(Window*) {}
    virtual void shown(Window*, bool) {}
    // After a top-level window was hidden, outside the window lock: returns
    // once the display no longer shows it (a window manager's frame too).
    virtual void awaitHidden(HWND) {}
    virtual void moved(Window*) {}
    virtual void titleChanged(Window*) {}
    virtual void raised(Window*) {}
    virtual void activated(Window*) {}
    virtual void iconified(Window*, bool) {}
    /// Makes `store.pixels` hold width x height pixels (content undefined);
    /// the default keeps them on the heap.
    virtual void allocStore(Window* top, int width, int height);
    virtual void freeStore(Window* top);
    virtual void present(Window*, const RECT&) {}
    /// Reads what the display shows in the screen rectangle into `pixels`
    /// (its size already); false when the screen is the layer's to compose.
    virtual bool readScreen(const RECT&, std::vector<uint32_t>*) { return false; }
    virtual void layeredChanged(Window*) {}
    virtual void showCursor(HCURSOR) {}
    /// The cursor handle is being freed: drop what was made for it.
    virtual void forgetCursor(HCURSOR) {}
    virtual void grabPointer(Window*, bool) {}
    virtual void warpPointer(int, int) {}

    /// A descriptor that becomes readable when display events arrive, or -1.
    virtual int eventFd() { return -1; }
    /// Hands every pending display event to the core.
    virtual void dispatchEvents() {}
    virtual void sync() {}
    /// Whether display events wait that dispatchEvents has not handed on
    /// (read from the connection or still in it).
    virtual bool eventsPending() { return false; }

    /// The display's pen source ("xinput2") and the pointer devices it
    /// classified; "" and none without one.
    virtual std::string penSourceName() { return std::string(); }
    virtual std::vector<PlatPenDeviceEntry> penDevices() { return {}; }
    /// Starts the screen saver's idle timer again.
    virtual void resetScreenSaver() {}

    virtual unsigned long nativeId(Window*) { return 0; }
    /// The display connection (Xlib's Display), null headless.
    virtual void* nativeDisplay() { return nullptr; }
    virtual bool readNative(Window*, std::vector<uint32_t>*, int*, int*) { return false; }
    /// A native window laid over the client area of `owner` by another
    /// module (the OpenGL drawable): what the display uncovers of it is
    /// painted again through the owner's paint.
    virtual void nativeChildAdded(unsigned long, HWND) {}
    virtual void nativeChildRemoved(unsigned long) {}
    virtual bool nativeShape(Window*, std::vector<RECT>*) { return false; }
    virtual bool nativeOrigin(Window*, POINT*) { return false; }
    virtual HWND nativeTransientFor(Window*) { return nullptr; }
    virtual std::string nativeType(Window*) { return std::string(); }
    virtual std::vector<std::string> nativeStates(Window*) { return {}; }
    virtual std::vector<std::string> nativeActions(Window*) { return {}; }
};

/// The backend in use, chosen at the first call.
Backend& backend();
/// The headless and X11 backends (the latter null when the display does
/// not open).
Backend* makeHeadlessBackend();
Backend* makeX11Backend();

} // namespace PlatWin

/// The one path of input, whatever its source. Screen coordinates; times
/// from the layer's clock. Called without the core's lock.
namespace PlatInput {
/// Where pointer input at a screen position goes: the window with the
/// capture, else the one under the position (asked with WM_NCHITTEST), its
/// hit-test code, thread, whether it or an ancestor is disabled, and the
/// position in its client area.
///
/// `over` is the top-level window the display says the pointer is in, when
/// the source knows it (the X server names the window an event is for):
/// the stacking a window manager keeps may differ from the layer's own
/// order of its windows (it keeps a window beside another above it, or
/// raises one on its own), and a click goes to the window the user sees
/// under the pointer. Without it, or when the layer cannot take it (hidden
/// since, a layered window the pointer passes through, the position
/// outside it), the layer's own order decides.
struct Target {
    HWND window = nullptr;
    LRESULT hit = HTNOWHERE;
    DWORD thread = 0;
    bool captured = false;
    bool disabled = false;
    POINT client{};
};
Target route(POINT screen, HWND over = nullptr);

void mouseMove(POINT screen, HWND over = nullptr);
/// `eventTime` is the display's stamp of the button's event, in its own
/// milliseconds (0: none, as for injected input).
void mouseButton(int button, bool down, POINT screen, HWND over = nullptr, uint32_t eventTime = 0);
void mouseWheel(int delta, POINT screen, bool horizontal, HWND over = nullptr);
/// `text` is the character the key gives (may be empty: the US layout is
/// used).
void key(UINT virtualKey, bool down, const std::u16string& text, bool textKnown);
/// The pointer left every window of the process.
void pointerLeft();
/// A held key went up while the display gave its events elsewhere: it is
/// let go as a release that follows another key (a lone Alt release would
/// enter the menu bar).
void releaseUnseen(UINT virtualKey);
} // namespace PlatInput
