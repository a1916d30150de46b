#pragma once

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstdint>
#include <vector>

class ktDataStream;

/// The records in which our layered formats (the layered TIFF and KDM)
/// keep a document's and a layer's attributes: big-endian byte blobs, each
/// starting with its layout version, then fixed-width fields and texts of
/// a 32-bit length and UTF-8 bytes. Their bytes are described in
/// docs/formats/layered-tiff.md.
///
/// Readers throw `ktDataStream::ReadError` for a record that is shorter
/// than its version says, of a newer layout, or holds a value no document
/// can have (a name longer than 127 bytes, a kind that does not exist, a
/// non-finite position); values that are merely out of range (an opacity
/// above 1, an unknown blend mode or colour label) are brought into range.
/// Threads: any; no state.
namespace ktLayerRecords {

/// The layout version these functions write, and the newest they read.
inline constexpr uint16_t kVersion = 1;

/// The document record: canvas size, layer count, current layer and
/// background colour.
struct DocumentRecord {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t layerCount = 0;
    int32_t currentLayer = -1;
    ktColor background;
    /// A note record goes with the document.
    bool hasNote = false;
};

/// Where a layer's pixels sit and how many channels they have, and
/// whether a text record goes with the layer, as the layer record says.
struct ImageBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 4;
    bool hasText = false;
};

/// A colour: four floats, red first. Reading clamps each to 0..1 and
/// refuses one that is not a number (`what` names it in the message).
void writeColor(ktDataStream& out, const ktColor& color);
ktColor readColor(ktDataStream& in, const char* what);

std::vector<uint8_t> writeDocument(const ktLayeredDocument& document);
DocumentRecord readDocument(ktDataStream& in);

std::vector<uint8_t> writeNote(const ktString::CString& note);
ktString::CString readNote(ktDataStream& in);

/// Every attribute of the layer and its image box.
std::vector<uint8_t> writeLayer(const ktDocumentLayer& layer);
/// Fills the layer's attributes (not its text or pixels) and the box.
void readLayer(ktDataStream& in, ktDocumentLayer& layer, ImageBox& box);

std::vector<uint8_t> writeText(const ktDocumentText& text);
ktDocumentText readText(ktDataStream& in);

} // namespace ktLayerRecords
