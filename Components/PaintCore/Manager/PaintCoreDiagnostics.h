#pragma once

namespace ktDebugTools {
class ktDebugOutput;
}

/// The paint manager's diagnostics: the "PaintCore:" texts that the undo
/// records print on standard output whatever the debug level (broken
/// snapshot chains and their repair), and the trace channel of the paint
/// undo at the host's debug level 8214.
/// Threads: the UI thread.

/// Prints one text to standard output (or to the installed sink).
void paintCorePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Receives every text of paintCorePrintf instead of standard output; null
/// restores standard output. Returns the previous sink.
using PaintCorePrintSink = void (*)(const char* text, void* context);
PaintCorePrintSink setPaintCorePrintSink(PaintCorePrintSink sink, void* context);

/// The paint undo's trace channel ("PaintUndo", to standard error, enabled).
ktDebugTools::ktDebugOutput& paintUndoTrace();

/// True when the installed host answers the paint undo's trace level.
bool paintUndoTracing();
