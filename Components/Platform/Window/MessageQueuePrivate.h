#pragma once

#include "Components/Platform/Window/Messages.h"

#include <cstdint>
#include <string>

/// What the queue offers the rest of the window core.
namespace PlatWin {

/// The calling thread reads the display's events while it waits for
/// messages (the first thread that makes a window).
void becomeDisplayThread();
/// Makes the calling thread's queue when it has none: a thread that makes a
/// window can be posted to before it first looks at its queue.
void ensureQueue();
/// Puts an input message into the thread's queue, with the text its key
/// gives. Successive mouse moves to the same window merge into the last.
bool postInput(DWORD thread, const MSG& msg, const std::u16string& text, bool textKnown,
               bool coalesceMoves);
/// Puts a pointer message with one frame (a serial of its pointer's frame
/// store) into the thread's queue. An update whose predecessor of the same
/// window, pointer and state still waits last in the queue joins it: the
/// message takes the newer position and the frame, and keeps its older
/// frames as history.
bool postPointerInput(DWORD thread, const MSG& msg, uint64_t frame);
/// Drops the posted and input messages and the timers of a window.
void dropWindowMessages(DWORD thread, HWND window);
void wakeThread(DWORD thread);
/// The text of the key message this thread removed last, when `msg` is it.
const std::u16string* lastKeyText(const MSG& msg, bool* known);

/// Notes that the calling thread did something another turn of its loop
/// or the screen will show (invalidated or drew into a window, posted a
/// message): a timer whose handler did so keeps the thread from being at
/// rest.
void noteThreadWork();

/// Hover tracking: the time (layer clock) of the next WM_MOUSEHOVER, 0 when
/// none; `pollInputDeadlines` posts what is due.
uint64_t nextInputDeadline();
void pollInputDeadlines();

} // namespace PlatWin
