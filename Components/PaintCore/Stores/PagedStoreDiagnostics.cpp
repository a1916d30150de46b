/*
 * Formats the paged store's messages for one process-wide sink, or for standard output when none
 * is installed, and defines the flags its checks share; a fatal message bypasses the sink.
 */
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

int consistencyFailure = 0;
int smartImageChecking = -1;
int useNewImageId = 1;

namespace {
OXRPrintSink gSink = nullptr;
void* gSinkContext = nullptr;
} // namespace

void resetConsistencyFailureForTesting() {
    consistencyFailure = 0;
}

void oxrPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!gSink) {
        std::vprintf(format, args);
        std::fflush(stdout);
        va_end(args);
        return;
    }
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
    // A failed format gives a negative length, and the sink then receives an empty string.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    gSink(text.c_str(), gSinkContext);
}

OXRPrintSink setOXRPrintSink(OXRPrintSink sink, void* context) {
    const OXRPrintSink previous = gSink;
    gSink = sink;
    gSinkContext = context;
    return previous;
}

void oxrFatal(const char* message) {
    std::fprintf(stdout, "OXR: Fatal: %s\n", message);
    std::fflush(stdout);
    std::fprintf(stderr, "OXR: Fatal: %s\n", message);
    std::abort();
}
