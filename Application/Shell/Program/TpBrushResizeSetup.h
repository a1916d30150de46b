#pragma once

/// Wires the brush resize tool into the program: tool 11 is made with the
/// other tools, [ and ] step the current brush's size through it, its
/// values are the current brush's (size is the largest stamp radius, the
/// smallest scaling with it; opacity the largest stamp opacity; slant the
/// stamp angle), and its status texts show in the canvas message bubble.
/// Called once at start-up, before the tool manager is made.
void installBrushResize();
