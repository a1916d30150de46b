/*
 * Holds the part of the machine facts that needs no direct system query: environment limits, the
 * package arithmetic and the user name. Cached members use 0 or null for "not read yet", so each
 * getter fills its member on the first call that finds a value.
 */
#include "Components/Base/OS/ktOSSystemInfo.h"

#include <cstdlib>
#include <cstring>

namespace ktOS {

SystemInfo& systemInfo() {
    static SystemInfo info;
    return info;
}

int limitedCount(int detected, const char* variable) {
    const char* value = std::getenv(variable);
    if (!value)
        return detected;
    const int limit = std::atoi(value);
    // With 8 detected, "4" gives 4, while "16", "0" and "abc" (which atoi reads as 0) leave 8.
    return limit > 0 && limit < detected ? limit : detected;
}

int logicalPerPackage(const ProcessorIdentification& id) {
    if (!id.available)
        return 1;
    const int logical = static_cast<int>((id.leaf1Ebx >> 16) & 0xFF);
    if (std::strcmp(id.vendor, "GenuineIntel") != 0)
        return logical != 0 ? logical : 1;
    if (id.highestLeaf >= 4) {
        // The field stores the count minus one: 0x1C000000 >> 26 is 7, so 8 cores.
        const int cores = static_cast<int>((id.leaf4Eax >> 26) & 0x3F) + 1;
        if (cores > 0)
            return cores;
    }
    if ((id.leaf1Edx & (1u << 28)) && logical != 0)
        return logical;
    return 1;
}

int SystemInfo::physicalProcessorCount() {
    if (physicalProcessorCount_ == 0) {
        int count = processorCount() / logicalPerPackage(identifyProcessor());
        // `processorCount` may have been lowered below one package: 4 / 8 is 0 in integers.
        if (count == 0)
            count = 1;
        physicalProcessorCount_ = limitedCount(count, "KT_NUM_PHYS_CPUS");
    }
    return physicalProcessorCount_;
}

int64_t SystemInfo::totalVirtualMemory() {
    int64_t total = 0;
    virtualMemory(&total, nullptr);
    return total;
}

int64_t SystemInfo::availableVirtualMemory() {
    int64_t available = 0;
    virtualMemory(nullptr, &available);
    return available;
}

const char* SystemInfo::userName() {
    if (!userName_) {
        const char* name = std::getenv("USERNAME");
        if (!name)
            name = std::getenv("USER");
        // The copy belongs to this object and is freed by the destructor, so the pointer outlives
        // later changes of the environment.
        if (name)
            userName_ = strdup(name);
    }
    return userName_;
}

SystemInfo::~SystemInfo() {
    std::free(computerName_);
    std::free(userName_);
}

} // namespace ktOS
