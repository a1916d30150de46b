#include "Components/PaintCore/Memory/ilHostQueries.h"

#include "Components/Base/Utility/ktColor.h"

namespace {
ilDebugLevelQuery debugLevelQuery = nullptr;
ilBackgroundColorQuery backgroundColorQuery = nullptr;
} // namespace

void setDebugLevelQuery(ilDebugLevelQuery query) {
    debugLevelQuery = query;
}

int hostDebugLevel() {
    return debugLevelQuery ? debugLevelQuery() : 0;
}

void setBackgroundColorQuery(ilBackgroundColorQuery query) {
    backgroundColorQuery = query;
}

uint32_t hostBackgroundPixel() {
    const ktColor* colour = backgroundColorQuery ? backgroundColorQuery() : nullptr;
    return colour ? colour->toRGBA32() : 0;
}
