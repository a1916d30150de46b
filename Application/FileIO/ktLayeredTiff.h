#pragma once

#include "Application/FileIO/ktLayeredDocument.h"

namespace ktUtil {
class TaskProgress;
}

/// The native layered TIFF: an ordinary TIFF whose first image is the
/// composite (so every TIFF reader shows the picture), with one sub-image
/// (SubIFD) per layer, bottom first, and the document's and layers'
/// attributes in private tags 50784-50787. The layout is written down in
/// docs/formats/layered-tiff.md.
///
/// Files are written Deflate-compressed with the horizontal predictor
/// under a temporary name that replaces the target only when complete;
/// a failed or cancelled write leaves the old file as it was. Reading
/// accepts any compression libtiff knows (LZW, Deflate, JPEG, PackBits,
/// none) and reads a plain TIFF as a document of one layer.
///
/// Errors come back as a sentence in `error`; nothing is printed. Progress
/// (when given): the range is the canvas width, height and layer count,
/// the value runs from 0 to 1, a cancel request stops the work (the
/// result is false and the state stays "cancelled"), and success sets
/// state 0.
/// Threads: any one thread per call; calls on different files may run at
/// once.
namespace ktLayeredTiff {

/// The Software tag of the files we write.
inline constexpr const char* kSoftware = "Tamro MultiLayer TIFF V1.1";

enum class Kind {
    NotTiff, ///< missing, unreadable, or not a TIFF at all
    Plain,   ///< a TIFF without our document record
    Layered, ///< a TIFF with our document record
};

/// What the file is, judged by its content.
Kind probe(const ktString::IString& path);

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error);

/// Reads the whole document before `document` is touched: on failure it
/// stays as it was.
bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error);

/// `read` without the composite's pixels: the document's composite stays
/// empty (its directory's size is still checked). For a caller that makes
/// the picture again from the layers, so that the work follows the painted
/// layers and not the canvas.
bool readLayers(const ktString::IString& path, ktLayeredDocument& document,
                ktUtil::TaskProgress* progress, ktString::CString& error);

/// `readLayers` for a caller that puts the layers into a layer stack at
/// once, on this thread: the pixels of each layer go straight into pages of
/// the paint core (`ktDocumentLayer::pages`, its image left without
/// pixels), which the stack takes without a copy. A layer whose pixels the
/// stack converts (a mask stored in colour) or that lies far beyond the
/// canvas is read into its image as `readLayers` reads it. The same checks
/// and errors as `readLayers`.
bool readLayerPages(const ktString::IString& path, ktLayeredDocument& document,
                    ktUtil::TaskProgress* progress, ktString::CString& error);

/// Only the first image (the composite of a layered file) and the
/// information: width, height, layer count (1 for a plain TIFF), texts and
/// resolution. `image` may be null to read the information alone. On
/// failure neither `image` nor `info` is changed.
/// With `keepGrey`, an 8-bit grey image without alpha comes back with one
/// channel; otherwise every image has four.
bool readComposite(const ktString::IString& path, ktDocumentImage* image, ImageFileInfo& info,
                   ktString::CString& error, bool keepGrey = false);

} // namespace ktLayeredTiff
