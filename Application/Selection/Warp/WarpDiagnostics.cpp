#include "Application/Selection/Warp/WarpDiagnostics.h"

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
    std::fputs(line, stdout);
    std::fflush(stdout);
}

WarpDiagnosticSink setWarpDiagnosticSink(WarpDiagnosticSink sink) {
    WarpDiagnosticSink previous = gWarpSink;
    gWarpSink = sink;
    return previous;
}
