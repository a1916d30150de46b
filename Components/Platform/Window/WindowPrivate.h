#pragma once

#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/PlatRegion.h"
#include "Components/Platform/Window/Windows.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/// The model behind the window calls: classes, windows and the process-wide
/// input state, all guarded by one recursive lock (`PlatWin::lock()`),
/// which is never held while a window procedure runs. Only the files of
/// the window core include this header.
namespace PlatWin {

struct ClassObj {
    std::u16string name;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    bool menuNameIsId = false;
    WORD menuId = 0;
    ATOM atom = 0;
    int windows = 0;
};

struct ScrollBarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool shown = false;
    bool disabled = false;
};

/// A top-level window's backing store: width x height pixels of blue,
/// green, red, alpha, top row first, `stride` pixels per row.
struct Store {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint32_t> heap; ///< the pixels when the backend keeps none
    void* native = nullptr;     ///< the backend's own memory, if any
    uint64_t generation = 0;    ///< changes whenever `pixels` moves
};

struct Window {
    HWND handle = nullptr;
    DWORD thread = 0;
    std::shared_ptr<ClassObj> cls;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;
    Window* parent = nullptr; ///< the desktop for top-level windows
    Window* owner = nullptr;
    std::vector<Window*> children; ///< z-order, topmost first
    RECT rect{};                   ///< window rectangle, parent client coordinates
    RECT client{};                 ///< client rectangle, same coordinates
    std::u16string text;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    PlatRegion update; ///< client coordinates
    bool erase = false;
    bool internalPaint = false;
    bool ncDirty = false;
    HMENU menu = nullptr;
    ScrollBarState bars[2];
    bool destroying = false;
    bool created = false;
    RECT normalRect{}; ///< restored position of a minimised or maximised window
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};
    COLORREF layerKey = 0;
    BYTE layerAlpha = 255;
    DWORD layerFlags = 0;
    RECT wmFrame{}; ///< insets drawn by the display's window manager (top-level)
    Store store;    ///< top-level windows only
    void* native = nullptr;
    HWND lastActivePopup = nullptr;
    /// Top-level windows: the window inside that held the keyboard when a
    /// window around it was disabled, given it back when that is enabled
    /// again while this one is still active and nothing else took it.
    HWND focusBeforeDisable = nullptr;
    bool isDesktop = false;
};

/// A layered window shown with per-pixel alpha (UpdateLayeredWindow with
/// ULW_ALPHA), kept beside the LWA_ flags.
inline constexpr DWORD kLayerPerPixel = 0x80000000;

/// Whether a pixel of a layered window's store (0xAARRGGBB) leaves the
/// window unseen there: zero alpha when it shows with per-pixel alpha, or
/// its colour key when it has one. What shows on screen and where the
/// pointer goes through both follow this one rule.
inline bool layeredPixelUnseen(const Window& w, uint32_t pixel) {
    if ((w.layerFlags & kLayerPerPixel) && (pixel >> 24) == 0)
        return true;
    if (!(w.layerFlags & LWA_COLORKEY))
        return false;
    const uint32_t key = (uint32_t(GetRValue(w.layerKey)) << 16) |
                         (uint32_t(GetGValue(w.layerKey)) << 8) | GetBValue(w.layerKey);
    return (pixel & 0xFFFFFF) == key;
}

/// The process-wide state of the window core.
struct State {
    std::recursive_mutex mutex;
    std::unordered_map<uintptr_t, Window*> windows;
    uintptr_t nextHandle = 0x20000;
    std::vector<std::shared_ptr<ClassObj>> classes;
    ATOM nextAtom = 0xC000;
    Window* desktop = nullptr;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    POINT cursor{};
};

State& state();
std::recursive_mutex& lock();

/// The window of a handle, or null (also for the desktop unless asked).
Window* find(HWND handle);
/// As find, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* findOrFail(HWND handle);
Window* desktop();
inline bool isTopLevel(const Window* w) {
    return w->parent && w->parent->isDesktop;
}
Window* root(Window* w);
bool visibleChain(const Window* w); ///< the window and every ancestor visible
bool isDescendant(const Window* ancestor, const Window* w);

/// The client origin and window origin in screen coordinates.
POINT clientOrigin(const Window* w);
POINT windowOrigin(const Window* w);
/// The origin of the top-level's backing store in screen coordinates.
POINT storeOrigin(const Window* top);
/// Rectangles in the backing store coordinates of the window's root.
RECT clientInStore(const Window* w);
RECT windowInStore(const Window* w);
/// A group box: a frame drawn beneath its siblings whichever of them was
/// made first, so that it neither hides the controls it holds nor takes
/// the pointer where they lie, though it comes first among them (as a
/// dialog's tab order puts it).
bool liesBeneathSiblings(const Window* w);
/// Whether sibling s, coming before w in their parent's list when
/// `sBefore`, lies above w.
bool siblingAbove(const Window* s, const Window* w, bool sBefore);
/// What shows of the window's client area (or whole area) inside its
/// root's store: clipped by the ancestors' client areas, minus the
/// siblings above it and its ancestors' siblings above them, minus its
/// own children when `clipChildren`.
PlatRegion visibleRegion(const Window* w, bool clientOnly, bool clipChildren);

/// Non-client layout of a window, in window coordinates (0,0 is the
/// window rectangle's top-left).
struct NonClient {
    RECT border{};  ///< insets of the frame and borders (all but the menu bar)
    RECT menuBar{}; ///< empty when none
    RECT vscroll{}; ///< empty when hidden
    RECT hscroll{};
    RECT client{};
};
NonClient nonClientLayout(const Window* w, const RECT& windowRect);
/// The frame insets for the styles (window manager frame for captioned
/// top-level windows, own borders otherwise).
RECT frameInsets(DWORD style, DWORD exStyle, bool topLevel);

/// Calls the window's procedure (the lock is not held); 0 for a dead
/// window.
LRESULT callProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// The backing store of the window's root changed or must be made; keeps
/// what fits of the old pixels.
void resizeStore(Window* top);
/// Shows what changed in the rectangle of the root's store.
void present(Window* top, const RECT& storeRect);

/// Fills a rectangle of the store with an opaque colour.
void fillStore(Window* top, const RECT& storeRect, COLORREF color, const PlatRegion* clip);
/// The solid colour of a brush, for the brushes the window core can fill
/// with (system colour values and GDI solid brushes).
bool brushColor(HBRUSH brush, COLORREF* color);

/// Drawing of the parts of the non-client area the layer owns (borders,
/// menu bar, scroll bars) into the store.
void drawNonClient(Window* w);

/// The menu bar and scroll bars of a window, drawn into its root's store
/// (`area` is the window's rectangle in the store, `clip` what shows).
void drawMenuBar(Window* w, const RECT& bar, const RECT& area, const PlatRegion& clip);
void drawScrollBars(Window* w, const NonClient& nc, const RECT& area, const PlatRegion& clip);

/// Window deletion after WM_NCDESTROY (called with the lock held).
void freeWindow(Window* w);
/// Messages, timers and tracking that name the window are dropped.
void forgetWindowInQueues(HWND window);
void forgetWindowInInput(HWND window);
void forgetWindowInMenus(HWND window);

// Sent-to-self helpers that ignore dead windows.
inline LRESULT send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
    return SendMessageW(w, m, wp, lp);
}

/// Activates a top-level window (WM_NCACTIVATE, WM_ACTIVATE,
/// WM_ACTIVATEAPP) without asking the display; `how` is WA_ACTIVE or
/// WA_CLICKACTIVE.
void activate(HWND window, WORD how, bool fromDisplay);
/// A window of this thread is no longer visible or alive: pass activation
/// on to the next visible top-level window.
void activateNext(Window* leaving);
/// The display gave the input focus to a window of another client: the
/// active window, when it is this one, is deactivated (WM_NCACTIVATE,
/// WM_ACTIVATE with WA_INACTIVE, WM_ACTIVATEAPP) and nothing of ours is
/// active until one of our windows is activated again.
void deactivateFromDisplay(HWND window);

/// Called by the queue when the calling thread ends: its windows go
/// without messages.
void threadEnded(DWORD thread);

/// The layer's modal loops (menus, scroll-bar drags) see each input
/// message its thread removes from the queue; true when one consumed it.
bool modalFilter(const MSG& msg);
bool menuFilter(const MSG& msg);
bool scrollFilter(const MSG& msg);

/// The key state of the calling thread follows the input it retrieves.
void applyKeyStateOf(const MSG& msg);

/// DefWindowProcW's parts kept beside the subsystems they belong to.
LRESULT scrollBarNcButtonDown(HWND window, LRESULT hit, POINT screen);
void menuBarNcButtonDown(HWND window, POINT screen);
void menuKeyCommand(HWND window, LPARAM character);
int menuBarHeight(const Window* w);

/// Hit testing without messages: the deepest visible, enabled-or-not
/// window at the screen point under `start` (null: every top-level),
/// passing over the windows in `skip` (child windows that answered
/// HTTRANSPARENT), so what lies beneath them is found.
Window* windowAt(Window* start, POINT screen, const std::vector<Window*>* skip = nullptr);
/// The window at a screen point within `w` (itself or its deepest child
/// there, as windowAt takes it), null when `w` does not take the point
/// (hidden, minimised, elsewhere, skipped, or a layered top-level window
/// the pointer passes through there).
Window* windowWithin(Window* w, POINT screen, const std::vector<Window*>* skip = nullptr);

/// The dialog class and the control classes of the dialogs module,
/// registered before the first class lookup.
void ensureSystemClasses();
/// The dialogs module sees each input message its thread removes from the
/// queue (tooltips follow the pointer over their tools); nothing is
/// consumed.
void relayInput(const MSG& msg);
// An input message taken from its queue: a button's press is handled from
// here on. True when it goes no further (a press on a window disabled
// since it was routed).
bool inputRetrieved(const MSG& msg);
/// Frees the record a control of the dialogs module keeps in its first
/// extra slot, when the window goes without it having seen WM_NCDESTROY
/// (called with the lock held).
void releaseControlRecord(Window* w);

std::u16string toLower(std::u16string_view text);
std::u16string resourceName(LPCWSTR name); ///< "#123" for integer names

} // namespace PlatWin
