#include "Components/PaintCore/Memory/ilHostQueries.h"

namespace {
ilDebugLevelQuery debugLevelQuery = nullptr;
} // namespace

void setDebugLevelQuery(ilDebugLevelQuery query) {
    debugLevelQuery = query;
}

int hostDebugLevel() {
    return debugLevelQuery ? debugLevelQuery() : 0;
}
