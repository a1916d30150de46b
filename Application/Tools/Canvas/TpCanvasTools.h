#pragma once

/// Registers the makers of the canvas tools (pan/zoom) with the tool
/// manager, and answers for them what the actions and the tool manager ask
/// of tools by id: the gesture tool of a recorded gesture, and the layer
/// transform's undo, redo and pending state. Called once at start-up,
/// before the tool manager is first used.
void registerCanvasTools();
