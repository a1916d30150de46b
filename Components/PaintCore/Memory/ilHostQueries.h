#pragma once

#include <cstdint>

class ktColor;

/// The few host queries the image library makes. The paint manager installs
/// them from the host callback table at start-up; until then (and in tests
/// and the bridge program) every query answers its default.
/// Threads: installed once before any second thread exists.

/// Debug level of the host (entry 28 of the host table); 0 when not set.
/// 8111 makes the memory images print their creation and destruction counts.
using ilDebugLevelQuery = int (*)();
void setDebugLevelQuery(ilDebugLevelQuery query);
int hostDebugLevel();

/// The paper colour of the current layer stack, or null when there is no
/// current stack. The paint manager installs it; until then there is none.
using ilBackgroundColorQuery = const ktColor* (*)();
void setBackgroundColorQuery(ilBackgroundColorQuery query);
/// The current stack's background packed as a 4-channel pixel (red in the
/// low byte), or 0 when there is none.
uint32_t hostBackgroundPixel();
