#pragma once

/// Wires the pads over the canvas into the program: the colour pad sees the
/// canvas's presses, drags and releases after the lagoon, the brush tool's
/// hovers, follows colour changes made elsewhere, toggles from Window >
/// "Color Puck", stays on the canvas when the view is resized, and joins
/// the application's colour once the first canvas view has its size (when
/// "Color Pad Visibility" says so it shows then). Called once at start-up,
/// after the lagoon is wired.
void installPads();
