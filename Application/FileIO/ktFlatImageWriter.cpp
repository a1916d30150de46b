/*
 * Saves a flat picture as PNG or TIFF, whichever the path's extension names. PNG is done here: the
 * picture is copied to memory, turned into the codec's byte order with straight alpha, encoded
 * into a temporary file and then committed under the real name. TIFF goes to the image file
 * manager as it is. `canWrite` and `write` ask the same `formatOf`, so they agree on what is
 * accepted.
 */
#include "Application/FileIO/ktFlatImageWriter.h"

#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <new>
#include <vector>

using ktString::CString;
using ktString::IString;

namespace {

enum class Format { None, Png, Tiff };

Format formatOf(const IString& path) {
    // A dot before the last slash belongs to a folder, not to an extension: "a.b/picture" has no
    // format. Both kinds of slash count.
    const uint32_t dot = path.rfind(u'.');
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    if (dot == IString::npos || (slash != IString::npos && dot < slash))
        return Format::None;
    IString extension = path.substr(dot + 1);
    extension.toLower();
    if (extension.compare(IString(u"png")) == 0)
        return Format::Png;
    if (extension.compare(IString(u"tif")) == 0 || extension.compare(IString(u"tiff")) == 0)
        return Format::Tiff;
    return Format::None;
}

// Undoes the premultiplication of one colour byte, rounding to nearest.
uint8_t straight(uint8_t premultiplied, uint8_t alpha) {
    // Alpha 0 would divide by zero. A colour above its alpha is held to 255: 200 at alpha 100
    // computes to 510.
    if (alpha == 0)
        return 0;
    const uint32_t value = (premultiplied * 255u + alpha / 2u) / alpha;
    return static_cast<uint8_t>(value > 255u ? 255u : value);
}

bool writePng(ilImage* image, const IString& path) {
    ilDKMemoryImg* copy = ilDKMemoryImg::makeMemoryCopy(image);
    // Holds the copy through each return below, while `source` points into its buffer.
    const ilImageRef keep(copy);
    // The loop below steps four bytes a pixel through a single plane, so another layout would be
    // misread and is refused here.
    if (!copy || copy->validate() != 0 || copy->dataType != DataType::UChar ||
        copy->channels != 4 || copy->sizeZ != 1 || !copy->getBuffer())
        return false;
    const int32_t width = copy->sizeX;
    const int32_t height = copy->sizeY;
    if (width <= 0 || height <= 0)
        return false;

    // The codec takes blue, green, red, alpha with straight alpha, top row
    // first; the image holds premultiplied red, green, blue, alpha from the
    // bottom row up.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(rowBytes * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto* source = static_cast<const uint8_t*>(copy->getBuffer());
    for (int32_t row = 0; row < height; ++row) {
        // Row 0 of the output is the last row of the source, since the two count from opposite
        // edges.
        const uint8_t* in = source + static_cast<size_t>(height - 1 - row) * rowBytes;
        uint8_t* out = pixels.data() + static_cast<size_t>(row) * rowBytes;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
            const uint8_t alpha = in[3];
            out[0] = straight(in[2], alpha);
            out[1] = straight(in[1], alpha);
            out[2] = straight(in[0], alpha);
            out[3] = alpha;
        }
    }

    // Looked up before the atomic file begins, so a missing encoder creates no temporary file.
    CLSID png;
    if (encoderClsidForMimeType(u"image/png", png) < 0)
        return false;
    // The bitmap uses the memory of `pixels` without copying it; the vector has to outlive the
    // bitmap and keep its size until `Save` returns.
    Gdiplus::Bitmap bitmap(width, height, static_cast<INT>(rowBytes),
                           PixelFormat32bppARGB, pixels.data());
    ktAtomicFile file;
    if (!file.begin(path, false))
        return false;
    const IString temporary(file.temporaryPath(), ktString::UTF8);
    // The codec writes by name into the temporary file; a failure here returns before `commit`, so
    // the target is not replaced.
    if (bitmap.Save(temporary.asWChar(), &png) != Gdiplus::Ok)
        return false;
    return file.commit();
}

} // namespace

bool ktFlatImageWriter::canWrite(const IString& path) {
    return formatOf(path) != Format::None;
}

bool ktFlatImageWriter::write(ilImage* image, const IString& path) {
    if (!image)
        return false;
    switch (formatOf(path)) {
    case Format::Png:
        return writePng(image, path);
    case Format::Tiff:
        return ktImageFileManager::instance()->writeImage(image, path, CString("TIFF"), 0);
    case Format::None:
        break;
    }
    return false;
}
