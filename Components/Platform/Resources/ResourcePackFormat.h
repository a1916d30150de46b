#pragma once

#include <cstdint>

/// Layout of a resource pack file. All numbers are little-endian.
///
///   header       32 bytes (PackHeader)
///   entries      entryCount x 24 bytes (PackEntry), in any order
///   name area    NUL-terminated UTF-8 names of types and resources
///   data         the resources' bytes, each starting on an 8-byte boundary
///
/// A type or a resource name is either an integer identifier (its `...Name`
/// field is kNoName) or a text stored lower-cased (ASCII letters folded), at
/// an offset from the start of the name area. Offsets of data are from the
/// start of the file. Readers check every offset and size against the file
/// before trusting it.
namespace PlatResourcePack {

inline constexpr char kMagic[8] = {'K', 'T', 'R', 'E', 'S', 'P', 'K', '1'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kNoName = 0xFFFFFFFFu;
inline constexpr uint32_t kDataAlignment = 8;

struct PackHeader {
    char magic[8];
    uint32_t version;
    uint32_t entryCount;
    uint32_t namesOffset;
    uint32_t namesSize;
    uint32_t reserved[2];
};
static_assert(sizeof(PackHeader) == 32);

struct PackEntry {
    uint32_t typeId;
    uint32_t typeName;
    uint32_t nameId;
    uint32_t nameName;
    uint32_t dataOffset;
    uint32_t dataSize;
};
static_assert(sizeof(PackEntry) == 24);

} // namespace PlatResourcePack
