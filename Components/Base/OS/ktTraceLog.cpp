/*
 * Formats a diagnostic line when the level allows it and hands it to the sink, or to standard
 * error without one.
 */
#include "Components/Base/OS/ktTraceLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

ktTraceLog& ktTraceLog::instance() {
    // Never destroyed, so that objects dying late during exit may still log.
    static auto* log = new ktTraceLog;
    return *log;
}

void ktTraceLog::print(int level, const char* format, ...) {
    if (level_ < level || !format)
        return;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up `args`, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // One unit more for the terminator, trimmed afterwards: "abc" measures 3, takes 4 and ends as
    // 3.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(n));
    if (sink_)
        sink_(text.c_str(), sinkContext_);
    else
        std::fputs(text.c_str(), stderr);
}

void ktTraceLog::setSink(Sink sink, void* context) {
    sink_ = sink;
    sinkContext_ = context;
}
