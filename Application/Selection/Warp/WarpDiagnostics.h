#pragma once

#include <string>

/// The warp's timing and parameter lines (grid rebuilds, triangle draws,
/// the corner and bias dump): each to the channel log's "Warp" channel, or
/// to the sink a test installs. UI thread.
void warpDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Replaces where the lines go (null: the channel log); answers the
/// previous sink.
using WarpDiagnosticSink = void (*)(const std::string& line);
WarpDiagnosticSink setWarpDiagnosticSink(WarpDiagnosticSink sink);
