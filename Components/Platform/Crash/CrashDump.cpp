/*
 * Decodes the crash dump format, a header followed by typed, length-prefixed records, into one
 * PlatCrashDump. platCrashReadDumpFile loads a whole file into memory and passes the bytes to
 * platCrashReadDump, which checks each length against the bytes left before it reads the payload.
 * Numbers go through load, counted arrays through loadWords, and failures leave through fail with
 * a reason. Separately, platCrashRegisterName turns a position in the registers record into a
 * name.
 */
#include "Components/Platform/Crash/CrashDump.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Copies the bytes because a record can start at any offset: a module map of odd length leaves
// what follows it unaligned.
template <class T> T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

bool fail(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

// count x uint64 at p, when exactly `available` bytes hold them.
bool loadWords(const unsigned char* p, uint64_t count, uint64_t available,
               std::vector<uint64_t>& out) {
    // The division comes first because count * 8 can wrap: a count of 2^61 would give 0 and pass
    // for an empty array. With 24 bytes available, only a count of 3 is accepted.
    if (count > available / 8 || count * 8 != available)
        return false;
    out.resize(static_cast<std::size_t>(count));
    if (count > 0)
        std::memcpy(out.data(), p, static_cast<std::size_t>(count) * 8);
    return true;
}

// Positions follow the gregs order of x86-64 Linux, so index 16 is RIP just as REG_RIP is;
// reordering would mislabel registers.
constexpr const char* kX86_64Registers[] = {
    "R8",  "R9",  "R10", "R11", "R12", "R13",    "R14",    "R15", "RDI",    "RSI",     "RBP", "RBX",
    "RDX", "RAX", "RCX", "RSP", "RIP", "EFLAGS", "CSGSFS", "ERR", "TRAPNO", "OLDMASK", "CR2"};

} // namespace

bool platCrashReadDump(const void* data, std::size_t size, PlatCrashDump& out, std::string* error) {
    using namespace platCrashDump;
    // Clears what an earlier read left in the object. After a failure it still holds the records
    // read before the bad one.
    out = PlatCrashDump{};
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return fail(error, "not a crash dump");
    if (load<uint32_t>(bytes + 8) != kVersion)
        return fail(error, "unknown crash dump version");
    // A header longer than 16 bytes is accepted; its surplus is skipped because the records start
    // at headerSize.
    const uint32_t headerSize = load<uint32_t>(bytes + 12);
    if (headerSize < kHeaderSize || headerSize > size)
        return fail(error, "bad crash dump header size");

    std::size_t at = headerSize;
    while (at < size) {
        if (size - at < kRecordHeaderSize)
            return fail(error, "truncated record header");
        const uint32_t type = load<uint32_t>(bytes + at);
        const uint32_t flags = load<uint32_t>(bytes + at + 4);
        const uint64_t length = load<uint64_t>(bytes + at + 8);
        at += kRecordHeaderSize;
        // Comparing with the bytes left avoids computing at + length, which could wrap for a huge
        // length.
        if (length > size - at)
            return fail(error, "record runs past the end");
        const unsigned char* p = bytes + at;
        switch (type) {
        case SignalRecord:
            if (length != kSignalPayloadSize)
                return fail(error, "bad signal record");
            out.hasSignal = true;
            out.signalNumber = load<int32_t>(p);
            out.signalCode = load<int32_t>(p + 4);
            out.faultAddress = load<uint64_t>(p + 8);
            out.instructionAddress = load<uint64_t>(p + 16);
            out.processId = load<uint32_t>(p + 24);
            out.threadId = load<uint32_t>(p + 28);
            out.timeNs = load<int64_t>(p + 32);
            break;
        case RegistersRecord:
            // The length test must run first: it covers the machine and count fields and keeps
            // length - 8 from wrapping. A full x86-64 record has 8 + 23 * 8 = 192 bytes.
            if (length < 8 || !loadWords(p + 8, load<uint32_t>(p + 4), length - 8, out.registers))
                return fail(error, "bad registers record");
            out.machine = load<uint32_t>(p);
            break;
        case FramesRecord:
            if (length < 8 || !loadWords(p + 8, load<uint32_t>(p), length - 8, out.frames))
                return fail(error, "bad frames record");
            break;
        case ModuleMapRecord:
            out.moduleMap.assign(reinterpret_cast<const char*>(p),
                                 static_cast<std::size_t>(length));
            out.moduleMapTruncated = (flags & kTruncatedFlag) != 0;
            break;
        case StackRecord:
            if (length < 16 ||
                !loadWords(p + 16, load<uint64_t>(p + 8), length - 16, out.stackWords))
                return fail(error, "bad stack record");
            out.hasStack = true;
            out.stackPointer = load<uint64_t>(p);
            break;
        default:
            break; // a record of a later writer
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

bool platCrashReadDumpFile(const char* path, PlatCrashDump& out, std::string* error) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        return fail(error, std::string("cannot read ") + (path ? path : ""));
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    return platCrashReadDump(content.data(), content.size(), out, error);
}

const char* platCrashRegisterName(uint32_t machine, std::size_t index) {
    if (machine == platCrashDump::kMachineX86_64 &&
        index < sizeof kX86_64Registers / sizeof kX86_64Registers[0])
        return kX86_64Registers[index];
    return nullptr;
}
