#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

namespace {

PaintCorePrintSink gSink = nullptr;
void* gSinkContext = nullptr;

constexpr int32_t kUndoTraceLevel = 8214;

} // namespace

void paintCorePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!gSink) {
        std::vprintf(format, args);
        std::fflush(stdout);
        va_end(args);
        return;
    }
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

PaintCorePrintSink setPaintCorePrintSink(PaintCorePrintSink sink, void* context) {
    const PaintCorePrintSink previous = gSink;
    gSink = sink;
    gSinkContext = context;
    return previous;
}

ktDebugTools::ktDebugOutput& paintUndoTrace() {
    static auto* output = [] {
        auto* o = new ktDebugTools::ktDebugOutput("PaintUndo", "stderr");
        o->setEnabled(true);
        return o;
    }();
    return *output;
}

bool paintUndoTracing() {
    const PaintHostCallbacks& host = paintCoreContext().host();
    return host.getDebugLevel && host.getDebugLevel() == kUndoTraceLevel;
}
