#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The IFF chunk-file library: a file is one group chunk (FORM, LIST or
/// CAT); a FORM holds the chunks of one object of its type and may nest
/// further groups; a LIST holds PROP groups (chunks shared by the FORMs of
/// a type inside the list) and then groups; a CAT holds groups. Every chunk
/// is an identifier, a 32-bit big-endian size and its data, padded to an
/// even length.
///
/// The walk checks every size against its group and the file before it
/// looks inside, and hands each FORM whose type has a handler in the table
/// to that handler with its chunks and the properties that apply to it.
/// Chunks point into the caller's bytes; nothing is copied.
/// Threads: any; no state.

/// A four-character identifier as a big-endian word.
constexpr uint32_t iffId(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

struct IffChunk {
    uint32_t id = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

/// One FORM: its type, its own chunks in file order, and the chunks of the
/// PROP groups of its type in the LISTs around it, innermost first.
struct IffForm {
    uint32_t type = 0;
    std::vector<IffChunk> chunks;
    std::vector<IffChunk> properties;
};

/// The form's own chunk of that identifier, else the nearest property of
/// it; null when neither exists.
const IffChunk* iffFindChunk(const IffForm& form, uint32_t id);

/// What a form handler tells the walk.
enum class IffVerdict { Continue, Stop, Fail };

/// Handles one FORM; on Fail it sets `error`.
using IffFormHandler = IffVerdict (*)(const IffForm& form, void* context, ktString::CString& error);

struct IffFormHandlerEntry {
    uint32_t type;
    IffFormHandler handler;
};

/// Walks the file held in `data`: false with a message when a size does
/// not fit its group or the file, when groups nest deeper than 32 levels,
/// when the file is not one group chunk, or when a handler fails.
bool iffWalk(const uint8_t* data, size_t size, const IffFormHandlerEntry* handlers,
             size_t handlerCount, void* context, ktString::CString& error);
