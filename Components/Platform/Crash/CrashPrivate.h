#pragma once

#include <cstddef>
#include <cstdint>

/// Helpers of the crash module's files. Everything here is signal-safe:
/// system calls and static storage only.
namespace platCrash {

/// One line of a module map (/proc/<pid>/maps).
struct MapEntry {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    bool executable = false;
    /// The mapped file's path, not NUL-terminated (empty for anonymous
    /// memory; pseudo-names such as "[stack]" count as paths).
    const char* path = nullptr;
    std::size_t pathLength = 0;
};

/// Parses the line at `cursor` and moves the cursor past it. False at the
/// end of the text; malformed lines are skipped.
bool nextMapEntry(const char*& cursor, const char* end, MapEntry& entry);

/// The module map of this process, read anew into static storage. The
/// text is cut at the storage's size (1 MiB); `truncated` tells so.
const char* readModuleMap(std::size_t* length, bool* truncated);

/// The mapping that holds the address; false when none does.
bool findMapping(const char* maps, std::size_t length, uint64_t address, MapEntry& entry);

/// The load address of the module that a mapping belongs to: the start of
/// the mapping of the same file at offset 0 (the mapping's own start less
/// its offset when there is none).
uint64_t moduleLoadAddress(const char* maps, std::size_t length, const MapEntry& entry);

/// Writes the file header of the dump format.
bool writeDumpHeader(int fd);
/// Writes one record header of the dump format.
bool writeRecordHeader(int fd, uint32_t type, uint32_t flags, uint64_t length);
/// Writes the frames and module map records (the input of the helper that
/// resolves names, and part of the dump).
bool writeFramesRecord(int fd, const uint64_t* frames, int count);
bool writeModuleMapRecord(int fd, const char* maps, std::size_t length, bool truncated);

/// The kernel id of the calling thread.
int currentThreadId();

/// Readies the unwinder (no caching; its lazy set-up done now rather than
/// in a crash) and finds the name-resolving helper when none was chosen.
/// Not signal-safe.
void prepareStackWalk();

} // namespace platCrash
