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

/// Physical memory of the machine in kilobytes (entries 10 and 11 of the
/// host table): the total, and what is available now.
using ilPhysicalMemoryQuery = std::uint64_t (*)();
/// Installing a total query (or null) forgets the total kept so far.
void setTotalPhysicalMemoryQuery(ilPhysicalMemoryQuery query);
void setAvailablePhysicalMemoryQuery(ilPhysicalMemoryQuery query);
/// The total in kilobytes: the installed query's first answer above 0, kept
/// from then on; 2048 MB when no query is installed.
std::uint64_t hostTotalPhysicalMemoryKB();
/// The installed query's answer now, in kilobytes; 2048 MB without one.
std::uint64_t hostAvailablePhysicalMemoryKB();

/// The paper colour of the current layer stack, or null when there is no
/// current stack. The paint manager installs it; until then there is none.
using ilBackgroundColorQuery = const ktColor* (*)();
void setBackgroundColorQuery(ilBackgroundColorQuery query);
/// The current stack's background packed as a 4-channel pixel (red in the
/// low byte), or 0 when there is none.
uint32_t hostBackgroundPixel();
