#include "Application/Selection/Warp/WarpDiagnostics.h"

#include "Components/Base/OS/ktLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

WarpDiagnosticSink gWarpSink = nullptr;

} // namespace

void warpDiagnostic(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (gWarpSink) {
        gWarpSink(line);
        return;
    }
    // For whoever follows the warp in the log; the painter's console stays
    // quiet.
    ktLog::log("Warp", "%s", line);
}

WarpDiagnosticSink setWarpDiagnosticSink(WarpDiagnosticSink sink) {
    WarpDiagnosticSink previous = gWarpSink;
    gWarpSink = sink;
    return previous;
}
