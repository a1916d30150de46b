#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>
#include <string>
#include <vector>

/// Test hooks of the window layer, in both display backends. Injected input
/// takes the path that the display's input takes (hit testing, capture,
/// focus, key state, double clicks, menus). Times come from the layer's
/// clock, so the virtual clock (Messages.h) drives double-click and hover
/// times.
///
/// Threads: call from the thread that owns the windows concerned.

/// "x11" or "headless": the backend in use, chosen at the first call that
/// needs one (PLAT_BACKEND forces "headless" or "x11"; otherwise X11 when
/// DISPLAY opens).
const char* platWindowBackendName();

/// Headless only: replaces the monitors (the PLAT_SCREEN form, null for the
/// default screen); false under another backend.
bool platSetHeadlessScreen(const char* spec);

/// Mouse input at a screen position. Buttons: 1 left, 2 right, 3 middle,
/// 4 and 5 the extra buttons.
void platInjectMouseMove(int x, int y);
void platInjectMouseButton(int button, bool down, int x, int y);
/// A wheel turn in WHEEL_DELTA units (positive: away from the user).
void platInjectMouseWheel(int delta, int x, int y, bool horizontal = false);
/// What SystemParametersInfoW answers for SPI_GETWHEELSCROLLLINES (3, as X11
/// has no such setting, until set here).
void platSetWheelScrollLines(UINT lines);
/// A key by its virtual key. A press of a key already down is an
/// auto-repeat. The character of a key-down is that of a US keyboard with
/// the current Shift and Caps Lock state, unless `text` (UTF-16) gives it.
void platInjectKey(UINT virtualKey, bool down, const char16_t* text = nullptr);

/// The window's area (window rectangle, children included) as 32-bit
/// pixels of blue, green, red, alpha (alpha 255 where painted), top row
/// first, as the window's backing store holds them.
bool platSnapshotWindow(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);
/// The same written as a PNG file; false when it cannot be written.
bool platSnapshotWindowToPng(HWND window, const std::string& path);

/// Makes every queue deliver what the display has sent so far (X11: waits
/// until the server has answered everything asked before). Nothing
/// headless.
void platSyncDisplay();

/// Whether the calling thread has drawn everything it was given and will
/// do nothing by itself within horizonMs: the display has answered every
/// request made before (X11) and none of its events waits unread; the
/// thread has no posted, sent or input message and no window that wants
/// painting; and no hover time, no timer set and not yet fired and no
/// repeating timer whose last firing changed something comes due within the
/// horizon. Repeating timers whose firings do nothing, and those marked
/// with platSetTimerAmbient, do not count. A test turns the loop until this
/// holds before it reads what is shown; what other threads bring is for it
/// to wait on by sight. With a window, only what a loop that takes that
/// window's messages alone (a popup's own loop) would take counts, besides
/// the display.
bool platThreadIdle(int horizonMs = 100, HWND window = nullptr);
/// What keeps the calling thread from being at rest, in words; "" when it
/// is.
std::string platThreadBusyWith(int horizonMs = 100, HWND window = nullptr);
/// Blocks the calling thread until its queue is woken (a message, a wake of
/// another thread), the display sends events (on the display thread), one
/// of its timers falls due or maxMs pass, whichever comes first. For loops
/// that wait on a condition between turns of the message loop.
void platWaitForQueue(int maxMs);

/// The backend's own view of a top-level window, for the X11 tests: the
/// native window identifier (0 headless), its pixels read back from the
/// display (XGetImage), and the rectangles of its shape.
unsigned long platNativeWindowId(HWND window);
bool platReadNativeWindow(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);
bool platNativeWindowShape(HWND window, std::vector<RECT>* rects);
/// Where the layer holds a top-level window's backing store (what
/// platSnapshotWindow gives) on the screen: the window rectangle less the
/// frame a window manager draws around it.
bool platWindowStoreOrigin(HWND window, POINT* origin);
/// Where the display has the top-level window's native window, in root
/// coordinates, whatever frame a window manager put it in.
bool platNativeWindowOrigin(HWND window, POINT* origin);
/// The window the native window names as its owner for the window manager
/// (WM_TRANSIENT_FOR), null when it names none of this process's.
HWND platNativeTransientFor(HWND window);
/// The type the native window gives the window manager
/// (_NET_WM_WINDOW_TYPE, as "_NET_WM_WINDOW_TYPE_DIALOG"), "" for none.
std::string platNativeWindowType(HWND window);
/// The states the window manager records on the native window
/// (_NET_WM_STATE, as "_NET_WM_STATE_FULLSCREEN"), none without a manager.
std::vector<std::string> platNativeWindowStates(HWND window);
/// What the window manager lets its user do with the native window
/// (_NET_WM_ALLOWED_ACTIONS, as "_NET_WM_ACTION_MAXIMIZE_HORZ"), none
/// without a manager.
std::vector<std::string> platNativeWindowActions(HWND window);
/// X11 only: whether the display shows a window of the process with that
/// id (_NET_WM_PID), as another program's windows are found.
bool platX11ProcessWindowShown(long processId);
/// X11 only: whether the display's keyboard goes to a window of this
/// process (what a user's keys reach).
bool platX11KeyboardIsOurs();
/// X11 only (null elsewhere): the process's top-level window the display
/// shows under the pointer, or null when the display shows none of its
/// windows there (a manager's frame left after its client was hidden).
HWND platX11TopLevelUnderPointer();
/// X11 only (true elsewhere and without a manager): once it returns true,
/// the window manager has handled everything the display's clients had
/// sent before the call (a closed window's frame taken down, the windows
/// it uncovered told to draw again). False when no answer came in time.
bool platX11WindowManagerCaughtUp(int timeoutMs);

/// X11 only (false headless): real input made by the X server itself
/// (XTest), and a close request as a window manager sends it.
bool platX11FakeKey(UINT virtualKey, bool down);
bool platX11FakeMotion(int x, int y);
/// The server makes the button's event `delayMs` after it gets the request
/// (a user pressing that much later), stamped with that time.
bool platX11FakeButton(int button, bool down, unsigned delayMs = 0);
/// Wheel notches (positive: away from the user, or to the right when
/// horizontal), each a press and release of the wheel's X button.
bool platX11FakeWheel(int notches, bool horizontal = false);
bool platX11SendDeleteWindow(HWND window);
/// X11 only: raises the top-level window's native window over the others
/// from a connection of its own, as a window manager restacks windows the
/// program did not ask it to: the layer's own order of its windows stays.
bool platX11RaiseFromOutside(HWND window);
/// X11 only: the cursor the server shows now (XFixes), its pixels as
/// 0xAARRGGBB, top row first.
bool platX11CursorImage(std::vector<uint32_t>* argb, int* width, int* height, int* hotX, int* hotY);
/// A cursor the server showed: its pixels as 0xAARRGGBB, top row first, and
/// the serial the server gives each cursor it makes (0 for an animated
/// cursor itself, whose frames follow with serials of their own).
struct PlatShownCursor {
    std::vector<uint32_t> argb;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    unsigned long serial = 0;
};
/// X11 only: from this call on, every cursor the server shows is noted, in
/// order, by a connection and a thread of their own, so that a cursor shown
/// only while the calling thread is busy (the wait cursor of a long
/// operation) is seen too. The first entry is the cursor showing at the
/// start; a start forgets what an earlier one saw. False without a server
/// that tells of its cursors (XFixes). Any thread.
bool platX11StartCursorWatch();
/// What the watch has seen so far (any thread).
std::vector<PlatShownCursor> platX11CursorsSeen();
/// Ends the watch; what it saw stays readable until the next start.
void platX11StopCursorWatch();
/// X11 only: the title a window manager would show for the top-level
/// window, as the server holds it (_NET_WM_NAME).
bool platX11WindowTitle(HWND window, std::u16string* title);
/// X11 only: sets the "Xft.dpi" resource in the server's resource database
/// (the root window's RESOURCE_MANAGER text, other lines kept), as a
/// desktop's settings daemon or xrdb does; 0 removes it.
bool platX11SetDpiResource(int dpi);
