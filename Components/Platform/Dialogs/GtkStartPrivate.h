#pragma once

/// GTK 3 behind the file and colour choosers on a display.
/// Threads: the UI thread that runs the choosers.
namespace PlatGtk {

/// Opens GTK's own display connection the first time (a failure is kept:
/// false, and the choosers are unavailable). It also sets how GLib's shared
/// worker threads rest once GTK's work on them is done (see the source).
bool started();

} // namespace PlatGtk
