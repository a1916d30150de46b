#pragma once

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstddef>
#include <cstdint>

namespace ktUtil {
class TaskProgress;
}

/// IFF pictures (read only): the first ILBM or PBM form of an IFF file,
/// found through the chunk-file library. BMHD gives the size, planes,
/// masking and compression; CMAP the palette; CAMG the extra half-brite
/// and hold-and-modify modes; BODY the rows, uncompressed or ByteRun1.
/// Depths: 1-8 planes with a palette (extra half-brite, HAM6 and HAM8
/// included), 24 and 32 planes of direct colour (the last eight planes of
/// 32 are alpha). The mask plane or the transparent colour gives alpha.
/// Threads: any one thread per call.
namespace ktIlbmPicture {

/// True when the file starts like an IFF file (FORM, LIST or CAT).
bool hasSignature(const ktString::IString& path);

/// The picture as a 4-channel layer-order image; false with a message.
bool decode(const uint8_t* data, size_t size, ktDocumentImage& picture, ktString::CString& error);

/// The picture as a document of one layer (the composite is the picture).
bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error);
bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error);

} // namespace ktIlbmPicture
