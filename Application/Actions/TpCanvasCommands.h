#pragma once

#include <cstdint>

/// Steps on the canvas of the current layer stack that several commands
/// share. Threads: UI thread.

/// Gives the view of the current stack a display of width x height pixels
/// under the wait cursor: the view controller learns that its layout
/// changed, and the tools that the canvas changed. Nothing without a
/// canvas view, and nothing for a side below 1.
void resizeCanvas(int32_t width, int32_t height);
