#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The crash dump file ("CERDmp.dmp") and the frame list handed to the
/// name-resolving helper share one layout, native byte order (little-endian
/// on the machines we build for), fixed-width fields:
///
///   header  : 8 bytes "QCERDMP1", uint32 version (1), uint32 header size (16)
///   records : uint32 type, uint32 flags, uint64 payload length, payload
///
/// | type | payload |
/// |---|---|
/// | 1 signal | int32 signal, int32 si_code, uint64 fault address, uint64 instruction address,
/// uint32 process id, uint32 thread id, int64 wall-clock time in ns since the Unix epoch | | 2
/// registers | uint32 machine (62: x86-64), uint32 count, count x uint64 in the order of the
/// machine's general registers in `mcontext_t` | | 3 frames | uint32 count, uint32 0, count x
/// uint64 instruction addresses, the faulting one first | | 4 module map | the text of
/// /proc/self/maps | | 5 stack | uint64 stack pointer, uint64 count, count x uint64 words from the
/// stack pointer upward |
///
/// Flag 1 on a record means its data was cut to fit the writer's room.
/// Readers skip record types they do not know.
namespace platCrashDump {
inline constexpr char kMagic[8] = {'Q', 'C', 'E', 'R', 'D', 'M', 'P', '1'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kRecordHeaderSize = 16;
enum RecordType : uint32_t {
    SignalRecord = 1,
    RegistersRecord = 2,
    FramesRecord = 3,
    ModuleMapRecord = 4,
    StackRecord = 5,
};
inline constexpr uint32_t kTruncatedFlag = 1;
inline constexpr uint32_t kSignalPayloadSize = 40;
inline constexpr uint32_t kMachineX86_64 = 62;
} // namespace platCrashDump

/// A dump as read back.
struct PlatCrashDump {
    bool hasSignal = false;
    int32_t signalNumber = 0;
    int32_t signalCode = 0;
    uint64_t faultAddress = 0;
    uint64_t instructionAddress = 0;
    uint32_t processId = 0;
    uint32_t threadId = 0;
    int64_t timeNs = 0;

    uint32_t machine = 0;
    std::vector<uint64_t> registers;

    std::vector<uint64_t> frames;

    std::string moduleMap;
    bool moduleMapTruncated = false;

    bool hasStack = false;
    uint64_t stackPointer = 0;
    std::vector<uint64_t> stackWords;
};

/// Reads a dump from memory. False, with the reason in `error` when given,
/// for a wrong magic or version, or a record that runs past the end or whose
/// payload does not match its type's layout.
bool platCrashReadDump(const void* data, std::size_t size, PlatCrashDump& out,
                       std::string* error = nullptr);
/// Reads a dump file; false also when the file cannot be read.
bool platCrashReadDumpFile(const char* path, PlatCrashDump& out, std::string* error = nullptr);

/// The name of a register of the registers record ("RIP", "RSP", ...), or
/// null for an unknown machine or index.
const char* platCrashRegisterName(uint32_t machine, std::size_t index);
