#pragma once

namespace ktUndo {

/// True while a trace file is open. Callers test it before formatting so
/// that the arguments (sizes that walk every command) cost nothing when
/// tracing is off.
bool traceIsOpen();

/// Formats one line into a 1024-byte buffer (longer lines are cut to 1023
/// characters), writes it to the trace file and flushes.
void traceLine(const char* format, ...);

} // namespace ktUndo
