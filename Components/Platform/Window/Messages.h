#pragma once

#include "Components/Platform/Base/Base.h"

/// The message queue of the platform layer: one queue per thread, made on
/// the thread's first call that needs it, holding the messages posted to the
/// thread and the thread's timers. The calls are shaped as the program's
/// message loops use them: `GetMessageW` waits, `PeekMessageW` does not,
/// `DispatchMessageW` calls the receiver, `PostQuitMessage` ends a loop.
///
/// Retrieval order: messages sent from other threads are delivered first
/// (inside the retrieving call, never returned); then posted messages
/// (oldest first), then a quit request made with PostQuitMessage, then
/// input (mouse and keys, in arrival order), then WM_PAINT for a window of
/// the thread whose update region is not empty (only when neither posted
/// messages nor input wait), then the timer messages of timers that are due
/// (earliest first). A timer message is not queued: at most one is pending
/// per timer, and a timer becomes due again one interval after its message
/// was removed from the queue.
///
/// Thread timers (SetTimer without a window) deliver WM_TIMER with the
/// timer's identifier as wParam and its procedure as lParam;
/// DispatchMessageW calls the procedure only for a live timer of the calling
/// thread with that identifier and procedure, so a forged timer message
/// cannot call an arbitrary address.
///
/// Clock: timers read the layer's clock, which is the monotonic system clock
/// unless the virtual clock is switched on (platUseVirtualClock). Under the
/// virtual clock time moves only through platAdvanceVirtualClock, or when
/// GetMessageW would otherwise wait for a timer: it then moves the clock to
/// that timer's due time, so a loop driven by timers runs at once and always
/// in the same order.
///
/// Windows (Windows.h) belong to the thread that made them: messages posted
/// to a window go to that thread's queue, and SendMessageW from another
/// thread waits until that thread retrieves messages. A window filter takes
/// the messages of that window and of its descendants; (HWND)-1 takes only
/// the messages without a window. A handle that names no window fails with
/// ERROR_INVALID_WINDOW_HANDLE.
///
/// Threads: PostThreadMessageW, PostMessageW and SendMessageW may target any
/// thread; every other call acts on the calling thread's own queue.

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Message numbers.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_XBUTTONDOWN = 0x020B;
inline constexpr UINT WM_XBUTTONUP = 0x020C;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_POINTERUPDATE = 0x0245;
inline constexpr UINT WM_POINTERDOWN = 0x0246;
inline constexpr UINT WM_POINTERUP = 0x0247;
inline constexpr UINT WM_POINTERENTER = 0x0249;
inline constexpr UINT WM_POINTERLEAVE = 0x024A;
inline constexpr UINT WM_POINTERACTIVATE = 0x024B;
inline constexpr UINT WM_POINTERCAPTURECHANGED = 0x024C;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// PeekMessageW options. The PM_QS_ values limit a peek to kinds of
// messages.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_HOTKEY = 0x0080;
inline constexpr UINT QS_RAWINPUT = 0x0400;
inline constexpr UINT QS_TOUCH = 0x0800;
inline constexpr UINT QS_POINTER = 0x1000;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT | QS_TOUCH | QS_POINTER;
inline constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
inline constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16;
inline constexpr UINT PM_QS_PAINT = QS_PAINT << 16;
inline constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;

// Timer intervals are kept within these bounds (milliseconds).
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

/// Posts a message to the queue of the thread that owns the window; a null
/// window posts to the calling thread. FALSE with
/// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window, and with
/// ERROR_NOT_ENOUGH_QUOTA when 10,000 messages wait there already.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Calls the window's procedure and answers its result. From another
/// thread the call waits until the owning thread retrieves messages (the
/// waiting thread meanwhile delivers messages sent to itself); 0 when the
/// window or its thread ends first. 0 with ERROR_INVALID_WINDOW_HANDLE for a
/// handle that names no window.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// True while the calling thread runs a message sent from another thread.
BOOL InSendMessage();
/// Waits until a message is available (sent messages are delivered
/// meanwhile); TRUE.
BOOL WaitMessage();
/// The kinds of messages (QS_ values, only those among `flags`) waiting in
/// the calling thread's queue, in the high word; in the low word the input
/// and posted kinds among them that arrived since the last call that asked
/// about them (retrieving messages does not clear it). A window
/// that would paint at once can leave it to its WM_PAINT while QS_INPUT
/// shows input waiting: that comes once no input does, for every change at
/// once.
DWORD GetQueueStatus(UINT flags);
/// The cursor position (screen, packed as MAKELONG) and the time of the
/// last message retrieved by this thread.
DWORD GetMessagePos();
LONG GetMessageTime();

/// Posts a message to the queue of the thread. FALSE with
/// ERROR_INVALID_THREAD_ID when that thread has no queue, and with
/// ERROR_NOT_ENOUGH_QUOTA when 10,000 messages wait there already.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
/// Asks the calling thread's loop to end: the next retrieval, once the
/// posted messages are taken, answers WM_QUIT with the exit code as wParam.
void PostQuitMessage(int exitCode);

/// Waits for the next message that passes the filters and removes it. Both
/// bounds 0 take every message; WM_QUIT is taken whatever the filters. A
/// window filter of null takes every message, (HWND)-1 only those without a
/// window. Answers 0 for WM_QUIT, -1 on a bad argument, else 1.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
/// As GetMessageW without waiting: TRUE when a message was found (and, with
/// PM_REMOVE, removed), FALSE when none.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
/// Posts WM_CHAR (WM_SYSCHAR with Alt) for a WM_KEYDOWN (WM_SYSKEYDOWN)
/// whose key gives a character; TRUE for every key-down and key-up message.
BOOL TranslateMessage(const MSG* msg);
/// Delivers the message to its receiver and answers the receiver's result:
/// a timer message with a procedure to that procedure (result 0), a window
/// message to the window's procedure; a thread message has no receiver and
/// answers 0. WM_PAINT whose window is still invalid after the procedure
/// returns is validated, so that an unpainted window does not loop.
LRESULT DispatchMessageW(const MSG* msg);

/// Starts a timer. With a window of this thread, the timer is named by the
/// window and the identifier (an existing one is replaced) and its
/// WM_TIMER goes to the window. Without a window, an identifier that names a timer of
/// this thread replaces that timer; any other identifier is ignored and a
/// new one (never 0, never below 256) is made. The interval is kept within
/// USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM. Answers the identifier, or 0
/// with ERROR_NO_SYSTEM_RESOURCES when the thread's timer limit is reached.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
/// Ends a timer of this thread (of the window, when one is given) and drops
/// its pending message. FALSE when there is none with that identifier.
BOOL KillTimer(HWND window, UINT_PTR id);
/// Marks a timer of this thread as keeping time for something that goes on
/// by itself for as long as it lasts (an animation, the repeat of a held
/// pen): it does not keep the thread from being at rest (platThreadIdle).
/// Setting the timer again keeps the mark. FALSE when there is no such
/// timer.
BOOL platSetTimerAmbient(HWND window, UINT_PTR id, bool ambient);

// Test hooks and the virtual clock.

/// Switches the virtual clock on (it starts at startMs) or off (back to the
/// system clock). Timers keep their due times on their own clock, so switch
/// before starting timers.
void platUseVirtualClock(bool on, uint64_t startMs = 1000);
bool platVirtualClockActive();
/// Moves the virtual clock forward and wakes waiting loops; nothing when the
/// virtual clock is off.
void platAdvanceVirtualClock(uint64_t ms);
/// The layer's clock in milliseconds.
uint64_t platClockNow();
/// Timers one thread may hold at once (10,000 unless changed); tests lower
/// it to make SetTimer fail.
void platSetTimerLimit(size_t limit);
/// Number of timers of the calling thread.
size_t platTimerCount();
