#pragma once

#include <cstdint>

namespace ktOS {

/// Process-wide facts about the machine: processor counts (which the
/// environment can lower), memory, page size, computer and user name.
/// Counts, the total memory and the names are read on the first question
/// and kept, so later changes of the environment are not seen.
///
/// Lifetime: one per process, made on first use by `systemInfo`.
/// Threads: first used on the main thread; no locking.
class SystemInfo {
public:
    SystemInfo();
    ~SystemInfo();
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    /// Logical processors online, lowered by "KT_NUM_CPUS".
    int processorCount();
    /// The processors the calling thread may run on now (its affinity, as
    /// `taskset` or a container sets it), at least 1 and at most
    /// `processorCount`; read anew on every call. Work split over threads
    /// asks this: threads beyond it only take turns on the same processors.
    int usableProcessorCount();
    /// `processorCount` divided by the logical processors per package, at
    /// least 1, lowered by "KT_NUM_PHYS_CPUS".
    int physicalProcessorCount();
    /// Physical memory in KiB.
    int totalMemory();
    /// Memory available to programs in KiB, read anew on every call.
    int availableMemory();
    /// Total and available virtual address space of this process in KiB,
    /// read anew; either pointer may be null.
    void virtualMemory(int64_t* total, int64_t* available);
    int64_t totalVirtualMemory();
    int64_t availableVirtualMemory();
    int pageSize() const { return pageSize_; }
    /// The host name, or "unknown".
    const char* computerName();
    /// "USERNAME", else "USER"; null when neither is set.
    const char* userName();

private:
    int pageSize_;
    int totalMemory_ = 0;
    char* computerName_ = nullptr;
    char* userName_ = nullptr;
    int processorCount_ = 0;
    int physicalProcessorCount_ = 0;
};

SystemInfo& systemInfo();

/// The detected count, replaced by the value of the environment variable
/// (read with atoi) only when that is above 0 and below the count: the
/// variables can only lower the counts.
int limitedCount(int detected, const char* variable);

/// Logical processors per package from the processor identification
/// values: 1 without identification; for other vendors than "GenuineIntel"
/// the logical count of leaf 1 (EBX bits 16-23, 1 when 0); for Intel the
/// cores of leaf 4 (EAX bits 26-31, plus 1) when the highest leaf is at
/// least 4, else the logical count of leaf 1 when hyper-threading (EDX bit
/// 28) is set, else 1.
struct ProcessorIdentification {
    bool available = false;
    char vendor[13] = {};
    uint32_t highestLeaf = 0;
    uint32_t leaf1Ebx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf4Eax = 0;
};
int logicalPerPackage(const ProcessorIdentification& id);
/// The identification values of this machine's processor.
ProcessorIdentification identifyProcessor();

} // namespace ktOS
