#pragma once

/// Wires the Preferences dialog into the program: Edit > Preferences...
/// (and the lagoon's command) open it through the main window's hook; the
/// dialog writes the preferences file under the application's preferences
/// lock, has the canvas's lagoon rebuilt after the Lagoon page, and lays
/// the floating brush palette out again when its columns changed. Called
/// once at start-up.
void installPreferences();
