/*
 * Keeps one process-wide file handle that every function here shares, where a null handle means
 * tracing is off. Opening it writes a separator through the same path as ordinary lines.
 */
#include "Components/Base/Utility/ktUndoTrace.h"

#include "Components/Base/Utility/ktStringFormat.h"
#include "Components/Base/Utility/ktUndoTracePrivate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ktUndo {

namespace {

// Closes the file at exit.
struct TraceFile {
    ~TraceFile() { close(); }
    void close() {
        if (file)
            std::fclose(file);
        file = nullptr;
    }
    std::FILE* file = nullptr;
};

TraceFile gTrace;

} // namespace

bool openTrace(const char* path) {
    // Closing first means a null path or a failed open leaves tracing off instead of going on in
    // the earlier file.
    gTrace.close();
    if (!path)
        return false;
    gTrace.file = std::fopen(path, "ab");
    if (!gTrace.file)
        return false;
    traceLine("\n------------------------------\n\n");
    return true;
}

void closeTrace() {
    gTrace.close();
}

bool traceIsOpen() {
    return gTrace.file != nullptr;
}

void traceLine(const char* format, ...) {
    if (!gTrace.file)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // A line that does not fit leaves its first 1023 characters.
    if (narrowFormatV(buffer, sizeof buffer, format, args) < 0 && buffer[0] == '\0') {
        va_end(args);
        return;
    }
    va_end(args);
    // No newline is added, so the format must carry its own.
    std::fwrite(buffer, 1, std::strlen(buffer), gTrace.file);
    std::fflush(gTrace.file);
}

} // namespace ktUndo
