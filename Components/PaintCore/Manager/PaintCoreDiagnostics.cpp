/*
 * Formats diagnostics and sends them to an installed sink or to standard output, and gives undo
 * tracing its own channel and switch. The sink and its context are process-wide and change
 * together.
 */
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

namespace {

PaintCorePrintSink gSink = nullptr;
void* gSinkContext = nullptr;

constexpr int32_t kUndoTraceLevel = 8214;

} // namespace

void paintCorePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ktString::CString text;
    text.vformat(format, args);
    va_end(args);
    if (gSink) {
        // The text is a local string, so a sink that wants to keep it must copy it.
        gSink(text.asChar(), gSinkContext);
        return;
    }
    std::fputs(text.asChar(), stdout);
    std::fflush(stdout);
}

PaintCorePrintSink setPaintCorePrintSink(PaintCorePrintSink sink, void* context) {
    const PaintCorePrintSink previous = gSink;
    gSink = sink;
    gSinkContext = context;
    return previous;
}

ktDebugTools::ktDebugOutput& paintUndoTrace() {
    // Created at first use and not destroyed, so it still works during process exit.
    static auto* output = [] {
        auto* o = new ktDebugTools::ktDebugOutput("PaintUndo", "stderr");
        o->setEnabled(true);
        return o;
    }();
    return *output;
}

bool paintUndoTracing() {
    const PaintHostCallbacks& host = paintCoreContext().host();
    // A host without a getDebugLevel callback counts as not tracing.
    return host.getDebugLevel && host.getDebugLevel() == kUndoTraceLevel;
}
