/*
 * Answers the machine questions from Linux sources: sysconf for page size and processors, the
 * affinity mask for usable processors, /proc files for memory, and the CPUID instruction for the
 * processor identification. The processor count, total memory and host name are kept in members
 * after the first read. The available memory, address space and affinity are queried on each call
 * because they change while the program runs.
 */
#include "Components/Base/OS/ktOSSystemInfo.h"

#include <cerrno>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ktOS {

namespace {

// A field of a "Name:   value kB" file such as /proc/meminfo, in KiB; -1
// when missing.
int64_t readKiB(const char* file, const char* field) {
    int64_t value = -1;
    if (std::FILE* f = std::fopen(file, "re")) {
        const std::size_t n = std::strlen(field);
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            // The colon check keeps a field from matching a longer name that begins with it.
            // strncmp has matched n characters, so line[n] is at worst the terminator.
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
                value = std::strtoll(line + n + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(f);
    }
    return value;
}

// Turns the -1 of a missing field into 0, which `totalMemory` also takes as "not read yet" and so
// reads again on the next call.
int clampToInt(int64_t kib) {
    if (kib < 0)
        return 0;
    return kib > INT_MAX ? INT_MAX : static_cast<int>(kib);
}

} // namespace

ProcessorIdentification identifyProcessor() {
    ProcessorIdentification id;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned highest = __get_cpuid_max(0, nullptr);
    if (highest == 0)
        return id;
    id.available = true;
    id.highestLeaf = highest;
    __cpuid(0, eax, ebx, ecx, edx);
    // CPUID leaf 0 spreads the 12 vendor characters over EBX, EDX and ECX, in that order.
    std::memcpy(id.vendor, &ebx, 4);
    std::memcpy(id.vendor + 4, &edx, 4);
    std::memcpy(id.vendor + 8, &ecx, 4);
    id.vendor[12] = '\0';
    __cpuid(1, eax, ebx, ecx, edx);
    id.leaf1Ebx = ebx;
    id.leaf1Edx = edx;
    if (highest >= 4) {
        // Leaf 4 also takes a sub-leaf index in ECX, hence the counted form; below that level
        // `leaf4Eax` stays 0.
        __cpuid_count(4, 0, eax, ebx, ecx, edx);
        id.leaf4Eax = eax;
    }
    return id;
}

SystemInfo::SystemInfo() {
    const long page = sysconf(_SC_PAGESIZE);
    pageSize_ = page > 0 ? static_cast<int>(page) : 4096;
}

int SystemInfo::processorCount() {
    if (processorCount_ == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        processorCount_ = limitedCount(online > 0 ? static_cast<int>(online) : 1, "KT_NUM_CPUS");
    }
    return processorCount_;
}

int SystemInfo::usableProcessorCount() {
    // The kernel refuses (EINVAL) a mask shorter than its possible processor
    // ids: the mask grows until it fits. Any other failure counts the online
    // processors.
    int count = 0;
    for (int ids = 1024; ids <= (1 << 16); ids *= 2) {
        cpu_set_t* allowed = CPU_ALLOC(ids);
        if (!allowed)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(ids);
        CPU_ZERO_S(bytes, allowed);
        const bool read = sched_getaffinity(0, bytes, allowed) == 0;
        // Taken before CPU_FREE, so that nothing called in between can change errno.
        const bool tooShort = !read && errno == EINVAL;
        if (read)
            count = CPU_COUNT_S(bytes, allowed);
        CPU_FREE(allowed);
        if (!tooShort)
            break;
    }
    if (count < 1)
        return processorCount();
    // `processorCount` is the ceiling, so a limit from "KT_NUM_CPUS" also holds here: an affinity
    // of 8 with a limit of 4 gives 4.
    return count < processorCount() ? count : processorCount();
}

int SystemInfo::totalMemory() {
    if (totalMemory_ == 0)
        totalMemory_ = clampToInt(readKiB("/proc/meminfo", "MemTotal"));
    return totalMemory_;
}

int SystemInfo::availableMemory() {
    return clampToInt(readKiB("/proc/meminfo", "MemAvailable"));
}

void SystemInfo::virtualMemory(int64_t* total, int64_t* available) {
    // The address space is the resource limit when one is set, else the
    // user half of the 48-bit address space of x86-64.
    int64_t totalKiB = int64_t(1) << 37;
    struct rlimit limit;
    // Without a limit the total stays 2^37 KiB, which is 2^47 bytes or 128 TiB; a set limit is in
    // bytes and is converted to KiB.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        totalKiB = static_cast<int64_t>(limit.rlim_cur / 1024);
    if (total)
        *total = totalKiB;
    if (available) {
        // An unreadable size counts as nothing used, and usage above the total gives 0 rather than
        // a negative amount.
        const int64_t used = readKiB("/proc/self/status", "VmSize");
        *available = used < 0 ? totalKiB : (totalKiB > used ? totalKiB - used : 0);
    }
}

const char* SystemInfo::computerName() {
    if (!computerName_) {
        // The zeroed extra byte is never offered to gethostname, so the name stays terminated even
        // if the call fills the rest.
        char name[HOST_NAME_MAX + 1] = {};
        if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0')
            computerName_ = strdup(name);
        else
            computerName_ = strdup("unknown");
    }
    return computerName_;
}

} // namespace ktOS
