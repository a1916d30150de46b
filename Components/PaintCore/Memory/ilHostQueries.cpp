/*
 * Keeps one replaceable function pointer per host question and falls back to a fixed answer while
 * that pointer is null. The setters only store the pointer; a query runs when the matching host
 * function is called.
 */
#include "Components/PaintCore/Memory/ilHostQueries.h"

#include "Components/Base/Utility/ktColor.h"

namespace {

constexpr std::uint64_t kAssumedKB = 2048ull * 1024ull;

ilDebugLevelQuery debugLevelQuery = nullptr;
ilPhysicalMemoryQuery totalQuery = nullptr;
ilPhysicalMemoryQuery availableQuery = nullptr;
// The total does not change while the program runs; asking once is enough.
std::uint64_t keptTotalKB = 0;
ilBackgroundColorQuery backgroundColorQuery = nullptr;

} // namespace

void setDebugLevelQuery(ilDebugLevelQuery query) {
    debugLevelQuery = query;
}

int hostDebugLevel() {
    return debugLevelQuery ? debugLevelQuery() : 0;
}

void setTotalPhysicalMemoryQuery(ilPhysicalMemoryQuery query) {
    totalQuery = query;
    // A new query may report another machine total, so the next call has to ask again.
    keptTotalKB = 0;
}

void setAvailablePhysicalMemoryQuery(ilPhysicalMemoryQuery query) {
    availableQuery = query;
}

std::uint64_t hostTotalPhysicalMemoryKB() {
    if (!totalQuery)
        return kAssumedKB;
    // 0 stands for not asked yet, so an answer of 0 is asked for again on the next call.
    if (keptTotalKB == 0)
        keptTotalKB = totalQuery();
    return keptTotalKB;
}

std::uint64_t hostAvailablePhysicalMemoryKB() {
    return availableQuery ? availableQuery() : kAssumedKB;
}

void setBackgroundColorQuery(ilBackgroundColorQuery query) {
    backgroundColorQuery = query;
}

uint32_t hostBackgroundPixel() {
    const ktColor* colour = backgroundColorQuery ? backgroundColorQuery() : nullptr;
    return colour ? colour->toRGBA32() : 0;
}
