#pragma once

/// Fills what the canvas, the brush and the tool manager ask of the
/// guides: the guide tools' makers, the shown snap guide, its first look at
/// pen presses and drags, the snapping of stroke samples, and the read-out
/// hidden while the view is panned, zoomed or turned.
void installGuideHooks();
