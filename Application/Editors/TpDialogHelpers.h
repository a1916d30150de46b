#pragma once

#include <cstdarg>
#include <cstdint>

/// Small helpers of the editors and dialogs.
/// Threads: any.
namespace TpDialogHelpers {

/// value := high when above it, then low when below it (so low wins when
/// the two cross).
void clampInt(int32_t& value, int32_t low, int32_t high);

/// Formats into a buffer of `capacity` characters (the terminating zero
/// included), the formats of the program's texts (%S a UTF-16 text). Never
/// writes past the buffer: a text too long is cut, still terminated, and
/// reported as -1; otherwise the number of characters written. A capacity
/// of 0 writes nothing and reports -1, as does a bad format.
int32_t formatWideText(char16_t* buffer, uint32_t capacity, const char16_t* format, ...);

} // namespace TpDialogHelpers
