#pragma once

#include <cstdint>

/// The modifier bits of a pen event built now: bit 0 (Shift) and bit 1
/// (Ctrl), read from the keyboard state of the messages the UI thread has
/// retrieved (Shift first, then Ctrl). Every input source calls it for
/// every event, so a key held during a stroke shows in all its events.
/// Threads: UI thread.
uint32_t currentModifiers();
