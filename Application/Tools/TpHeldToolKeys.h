#pragma once

#include <cstdint>

class TpSketchToolManager;

/// The held keys that lend a tool for as long as they are down: Space (2)
/// lends the pan/zoom tool, V (3) the layer transform tool. The hotkey
/// handler calls these when such a hold begins and ends; other types do
/// nothing. A lent tool still busy with a drag when its key comes up stays
/// lent (false is answered then, and the hold stays).
/// Threads: UI thread.
void beginHeldToolKey(TpSketchToolManager& tools, int32_t type);
bool endHeldToolKey(TpSketchToolManager& tools, int32_t type);
