#pragma once

/// Wires the brush pane into the program: the start-up shows it when its
/// visibility preference is set, a brush changed anywhere refreshes it, the
/// editors' display command and the marking menus show and hide it. Called
/// once at start-up, before the dialogs are restored.
void installBrushPane();
