#pragma once

#include <string>

/// The pads' progress lines (the pad's place before and after it is kept on
/// the canvas, the direction a colour drag chose, the saturation steps): one
/// line each in the channel log's "Pads" channel, or to the sink a test
/// installs. UI thread.
void padDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Replaces where the lines go (null: the channel log); answers the
/// previous sink.
using TpPadDiagnosticSink = void (*)(const std::string& line);
TpPadDiagnosticSink setPadDiagnosticSink(TpPadDiagnosticSink sink);
