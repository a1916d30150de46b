#include "Application/Overlays/Pads/TpPadDiagnostics.h"

#include "Components/Base/OS/ktLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

TpPadDiagnosticSink gPadSink = nullptr;

} // namespace

void padDiagnostic(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (gPadSink) {
        gPadSink(line);
        return;
    }
    // The channel log, silent unless its channel is on: a painter's console
    // stays quiet while the pads move.
    ktLog::log("Pads", "%s", line);
}

TpPadDiagnosticSink setPadDiagnosticSink(TpPadDiagnosticSink sink) {
    TpPadDiagnosticSink previous = gPadSink;
    gPadSink = sink;
    return previous;
}
