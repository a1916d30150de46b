#pragma once

/// Wires the floating tool palette and the floating layers editor into the
/// program when the palette interface is on: "DisplayEditors" of the tools
/// and of the layers shows and hides them, start-up shows them again by
/// their visibility preferences, the palette's buttons follow the tools and
/// the document's undo state, and the editor follows every layer change
/// (`getLayersEditorController` answers it once made). Called once at
/// start-up, after the panes. Without the palette interface nothing changes
/// and both controllers stay null.
void installPaletteWindows();
/// The shown palette windows (tools, layers editor, brushes) above every
/// other window of the main window: the panes shown with them at start-up
/// come after them and would otherwise lie over them.
void raisePaletteWindows();
/// Closes both windows before the main window goes.
void closePaletteWindows();
