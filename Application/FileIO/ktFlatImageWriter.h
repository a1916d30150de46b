#pragma once

#include "Components/Base/Utility/ktString.h"

class ilImage;

/// Writes one flat picture (a document's composite) to a file whose format
/// the lower-cased extension chooses: "png" through the platform's PNG codec
/// with straight alpha, "tif" and "tiff" through the image file manager's
/// TIFF writer with associated alpha. Both files hold the rows from the top
/// down, red first.
///
/// The picture is an 8-bit, 4-channel image with premultiplied red, green,
/// blue and alpha, row 0 at the bottom (the paint core's layout). The file
/// appears only once it is complete; a failed write leaves an earlier file
/// of the name as it was.
///
/// Threads: the thread that saves; the PNG codec must have been started.
namespace ktFlatImageWriter {

/// True when the extension of the path names a format written here.
bool canWrite(const ktString::IString& path);
/// False for another extension, an image of another layout, or a failed
/// write.
bool write(ilImage* image, const ktString::IString& path);

} // namespace ktFlatImageWriter
