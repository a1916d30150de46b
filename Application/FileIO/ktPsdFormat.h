#pragma once

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ktUtil {
class TaskProgress;
}

/// Layered Photoshop documents (version 1, 8 bits per channel).
///
/// Written as RGB: one layer record per layer, bottom first, its bounds
/// from the layer's position and shrink-wrapped image, channels -1 (alpha),
/// 0, 1 and 2 in straight colour compressed with zlib and prediction, the
/// opacity, a blend key per mode, the hidden and transparency-protected
/// flags, the lock, the name as a Pascal string and as Unicode; the
/// resolution and the current layer as image resources; the composite as
/// run-length image data so that readers without layers show the picture.
///
/// Read: greyscale and RGB at 8 bits with raw, run-length or zlib channels
/// (with and without prediction), unnamed layers, files without a layer
/// section (one layer from the image data); group folders are dropped,
/// unknown blend keys read as Normal, and other modes and depths are
/// refused with a message. What PSD cannot hold (text objects, mask and
/// stencil kinds, notes) is listed in docs/formats/psd.md.
///
/// Every count and length is checked against its section and the file
/// before anything is allocated for it. Errors come back as a sentence;
/// progress and cancellation as for the layered TIFF.
/// Threads: any one thread per call.
namespace ktPsd {

/// How the layer channels are compressed when written.
enum class ChannelCompression : uint16_t { Raw = 0, RunLength = 1, Zip = 2, ZipPredicted = 3 };

bool hasSignature(const ktString::IString& path);

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error,
           ChannelCompression compression = ChannelCompression::ZipPredicted);
bool writeToMemory(const ktLayeredDocument& document, std::vector<uint8_t>& bytes,
                   ktString::CString& error,
                   ChannelCompression compression = ChannelCompression::ZipPredicted);

/// Reads the whole document; on failure `document` stays as it was. The
/// composite is the file's image data.
bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error);
/// `read` without decoding the image data (the document's composite stays
/// empty; the data's extent is still checked), for a caller that makes the
/// picture again from the layers. A file without layers gives its image as
/// the one layer.
bool readLayers(const ktString::IString& path, ktLayeredDocument& document,
                ktUtil::TaskProgress* progress, ktString::CString& error);
/// `readLayers` for a caller that puts the layers into a layer stack at
/// once, on this thread: each layer's pixels go straight into pages of the
/// paint core (`ktDocumentLayer::pages`, its image left without pixels),
/// which the stack takes without a copy. The same checks and errors.
bool readLayerPages(const ktString::IString& path, ktLayeredDocument& document,
                    ktUtil::TaskProgress* progress, ktString::CString& error);
bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error);
/// The header and resources: canvas size, layer count and resolution.
bool readInfo(const ktString::IString& path, ImageFileInfo& info, ktString::CString& error);

} // namespace ktPsd
