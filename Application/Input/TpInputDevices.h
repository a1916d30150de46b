#pragma once

/// Fills the window layer's creation table with this library's input
/// objects: every window made afterwards gets a `TpInkInput`, a
/// `TpMouseMgr`, a `TpWintabInput` and a `TpPointerInput`.
/// The program calls it at start-up; tests of the windows call it to get
/// the program's input.
/// Threads: UI thread.
void installInputDevices();
