#pragma once

/// Wires the layer pane into the program: its recorded actions, the
/// action hooks by which undo, layer commands and the change of the
/// current layer reach it, the paint core's layers-changed notification,
/// the "DisplayEditors" toggle, start-up's restoring of the pane when
/// "Layers Editor Visible" is set, and the marking-menu commands it runs.
/// Called once at start-up.
void installLayerPane();
