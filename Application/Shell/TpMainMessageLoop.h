#pragma once

/// The main message loop of the UI thread: takes each message of the
/// thread's queue, offers key messages to the keyboard router (hotkeys and
/// accelerator tables) and every message to the open modeless dialogs, and
/// translates and dispatches what neither took; thread timers are
/// dispatched to their procedures on the way. Runs until WM_QUIT and
/// answers its exit code.
/// Threads: the UI thread.
int pumpMainMessages();
