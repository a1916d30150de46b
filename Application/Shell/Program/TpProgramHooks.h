#pragma once

/// Fills every table through which a lower layer reaches the layers above
/// it: the actions' calls into the document, the window controller and the
/// canvas view, and the interface switches. The program calls it once at
/// start-up, before the first action runs; tests call it to run the
/// program's objects together.
/// Threads: the UI thread.
void installProgramHooks();
