#pragma once

#include "Components/Platform/Base/Base.h"

/// The message queue of the platform layer: one queue per thread, made on
/// the thread's first call that needs it, holding the messages posted to the
/// thread and the thread's timers. The calls are shaped as the program's
/// message loops use them: `GetMessageW` waits, `PeekMessageW` does not,
/// `DispatchMessageW` calls the receiver, `PostQuitMessage` ends a loop.
///
/// Retrieval order: posted messages first (oldest first), then a quit
/// request made with PostQuitMessage, then the timer messages of timers
/// that are due (earliest first). A timer message is not queued: at most one
/// is pending per timer, and a timer becomes due again one interval after
/// its message was removed from the queue.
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
/// Windows do not exist yet: every message carries a null window, and a
/// window argument other than null fails with ERROR_INVALID_WINDOW_HANDLE.
///
/// Threads: PostThreadMessageW may target any thread that has a queue; every
/// other call acts on the calling thread's own queue.

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

// Message numbers.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// PeekMessageW options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Timer intervals are kept within these bounds (milliseconds).
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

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
/// Makes character messages from key messages; with no keyboard input yet it
/// answers FALSE.
BOOL TranslateMessage(const MSG* msg);
/// Delivers the message to its receiver and answers the receiver's result:
/// a timer message to its timer procedure (result 0); a thread message has
/// no receiver and answers 0.
LRESULT DispatchMessageW(const MSG* msg);

/// Starts a timer. Without a window, an identifier that names a timer of
/// this thread replaces that timer; any other identifier is ignored and a
/// new one (never 0, never below 256) is made. The interval is kept within
/// USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM. Answers the identifier, or 0
/// with ERROR_NO_SYSTEM_RESOURCES when the thread's timer limit is reached.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
/// Ends a timer of this thread and drops its pending message. FALSE when
/// there is none with that identifier.
BOOL KillTimer(HWND window, UINT_PTR id);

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
