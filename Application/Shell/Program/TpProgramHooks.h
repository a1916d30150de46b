#pragma once

/// Fills every table through which a lower layer reaches the layers above
/// it: the actions' calls into the document, the window controller and the
/// canvas view, and the interface switches. The program calls it once at
/// start-up, before the first action runs; tests call it to run the
/// program's objects together.
/// Threads: the UI thread.
void installProgramHooks();

/// Binds the window toolkit's main window to the program's frame window,
/// so that panels are owned by it and follow it (once the frame exists).
void attachToolkitHost();
/// Takes the toolkit's binding down before the frame, the panes and the
/// window manager go (at shutdown, whether or not a frame existed).
void releaseToolkitHost();
