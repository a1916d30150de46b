#pragma once

namespace ktUndo {

/// Opens the undo trace: a file that receives one line per step of every
/// command, group and manager operation, for diagnosing undo problems. The
/// file is opened for appending (a trace already open is closed first) and
/// starts with a separator; each line is cut to 1023 characters and flushed
/// as written. Nothing in the program opens it; without it tracing costs
/// nothing. Returns false when the file cannot be opened.
/// Threads: UI thread only.
bool openTrace(const char* path);

/// Closes the trace file, if one is open. It is also closed at exit.
void closeTrace();

} // namespace ktUndo
