#pragma once

/// Wires the marker-colour library panel into the program: its controller
/// is the library dialog's over the main window, "DisplayEditors" 5 (and so
/// Window > "Nuvex Library" and the marking-menu commands) shows and hides
/// it, a pick finds the brush's colour and the fill brushes, and a panel
/// left open comes back at start-up. Called once at start-up, after the
/// colour editor.
void installNuvexLibrary();
/// Takes the panel's window down before the main window that owns it.
void closeNuvexLibrary();
