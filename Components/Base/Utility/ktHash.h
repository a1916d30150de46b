#pragma once

#include <cstdint>

/// 32-bit string hashes of the framework, built from four fixed 256-word
/// mixing tables. `hashWide` is the hash of `ktString::IString` and so of
/// every string key of the hash maps; the values are stable across runs and
/// builds. Threads: any.

/// Hash of a run of bytes; 0 for an empty run.
uint32_t hashBytes(const void* data, uint32_t length);
/// hashBytes over the 2 x count bytes of count UTF-16 units, low byte first.
uint32_t hashWide(const char16_t* text, uint32_t count);
/// hashBytes over the bytes from first up to (not including) last.
uint32_t hashRange(const void* first, const void* last);
/// Hash of a NUL-terminated 8-bit text; 0 for an empty or null text.
uint32_t hashCString(const char* text);
