#include "Components/Base/Values/ktPersistentData.h"

#include "Components/Base/OS/ktDebugOutput.h"

void ktPersistentData::resetToDefault() {}

ktPersistentData::~ktPersistentData() = default;

void persistentDataMapDestroy(ktPersistentDataMap& registry) {
    for (auto it = registry.begin(); it != registry.end(); ++it)
        delete it.value();
    // Swapping with an empty map hands the nodes and their pool to a
    // temporary that frees them.
    ktPersistentDataMap().swap(registry);
}

ktDebugTools::ktDebugOutput& persistentDataDebugOutput() {
    static ktDebugTools::ktDebugOutput output("persistentData", "persistentData.dbg");
    return output;
}
