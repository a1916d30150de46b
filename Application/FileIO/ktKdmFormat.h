#pragma once

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ktUtil {
class TaskProgress;
}

/// KDM: a layered document in one big-endian file, written through
/// `ktDataStream`: a header (magic, layout version, canvas size,
/// resolution, layer count, current layer), the document's colour, note
/// and texts, then per layer the same layer and text records as the
/// layered TIFF and the pixels as zlib blocks, each with its stored and
/// expanded length. docs/formats/kdm.md describes the bytes.
///
/// Writing goes through a temporary file that replaces the target only
/// when complete. Reading checks every count and length against what is
/// left of the file and the document limits before it allocates, and
/// refuses a newer layout version. Errors come back as a sentence;
/// progress and cancellation as for the layered TIFF.
/// Threads: any one thread per call.
namespace ktKdm {

/// The first four bytes of every KDM file.
inline constexpr char kMagic[4] = {'K', 'D', 'M', 'F'};
/// The layout version written, and the newest read.
inline constexpr uint16_t kVersion = 1;

/// True when the file starts with the KDM magic.
bool hasSignature(const ktString::IString& path);

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error);
/// The file's bytes as `write` would put them in the file.
bool writeToMemory(const ktLayeredDocument& document, std::vector<uint8_t>& bytes,
                   ktString::CString& error);

/// Reads the whole document; on failure `document` stays as it was.
bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error);
bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error);
/// The header alone: canvas size, layer count, resolution and texts.
bool readInfo(const ktString::IString& path, ImageFileInfo& info, ktString::CString& error);

} // namespace ktKdm
