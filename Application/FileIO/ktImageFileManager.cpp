#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

bool isTiffFormatName(const ktString::CString& name) {
    return name.compareNoCase(ktString::CString("TIFF")) == 0 ||
           name.compareNoCase(ktString::CString("TIF")) == 0;
}

/// True when the file begins with a TIFF or BigTIFF signature.
bool hasTiffSignature(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char head[4] = {};
    const bool read = std::fread(head, 1, 4, file) == 4;
    std::fclose(file);
    if (!read)
        return false;
    const bool little =
        head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43);
    const bool big =
        head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct ImageDeleter {
    void operator()(ilImage* image) const {
        image->ref();
        image->unref();
    }
};

/// An in-memory image of 8-bit samples, interleaved, lower-left origin, with
/// its buffer allocated; null when it cannot be had.
ilDKMemoryImg* newMemoryImage(uint32_t width, uint32_t height, int32_t channels) {
    auto* image = new (std::nothrow) ilDKMemoryImg(
        ilSize(static_cast<int32_t>(width), static_cast<int32_t>(height), 1, channels),
        DataType::UChar, DimensionOrder::Interleaved);
    if (!image)
        return nullptr;
    if (image->validate() != 0 || !image->getBuffer()) {
        ImageDeleter()(image);
        return nullptr;
    }
    return image;
}

ilImage* readTiff(const char* path) {
    TiffHandle tif(TIFFOpen(path, "r"));
    if (!tif)
        return nullptr;
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
        width > 0x7FFFFFFFu / 4 / height)
        return nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);

    if (samples == 1 && bits == 8 && photometric == PHOTOMETRIC_MINISBLACK &&
        static_cast<uint64_t>(TIFFScanlineSize64(tif.get())) == width) {
        // Grey: one channel, rows turned to the lower-left origin.
        ilDKMemoryImg* image = newMemoryImage(width, height, 1);
        if (!image)
            return nullptr;
        auto* pixels = static_cast<uint8_t*>(image->getBuffer());
        for (uint32_t row = 0; row < height; ++row)
            if (TIFFReadScanline(tif.get(), pixels + static_cast<size_t>(height - 1 - row) * width,
                                 row, 0) < 0) {
                ImageDeleter()(image);
                return nullptr;
            }
        return image;
    }

    // Everything else through libtiff's RGBA reader, which premultiplies
    // unassociated alpha and lays the rows out from the bottom; its packed
    // words (red in the low byte) are the paint core's 4-channel pixels.
    ilDKMemoryImg* image = newMemoryImage(width, height, 4);
    if (!image)
        return nullptr;
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height,
                                   static_cast<uint32_t*>(image->getBuffer()), ORIENTATION_BOTLEFT,
                                   0)) {
        ImageDeleter()(image);
        return nullptr;
    }
    return image;
}

/// The pixels of an image as 8-bit interleaved rows from the bottom up:
/// the image's own buffer when it has that layout, else a copy.
struct BottomUpPixels {
    ilImageRef keep;
    const uint8_t* data = nullptr;
    int32_t width = 0, height = 0, channels = 0;
};

bool bottomUpPixels(ilImage* image, BottomUpPixels& out) {
    if (image->validate() != 0 || image->sizeZ != 1)
        return false;
    ilMemoryImg* memory = dynamic_cast<ilMemoryImg*>(image);
    if (!memory || image->dataType != DataType::UChar ||
        image->order != DimensionOrder::Interleaved ||
        image->coordinateSpace != CoordinateSpace::LowerLeft || !memory->getBuffer()) {
        memory = ilDKMemoryImg::makeMemoryCopy(image);
        if (!memory)
            return false;
        out.keep = ilImageRef(memory);
        if (memory->validate() != 0 || memory->dataType != DataType::UChar || !memory->getBuffer())
            return false;
    }
    out.data = static_cast<const uint8_t*>(memory->getBuffer());
    out.width = memory->sizeX;
    out.height = memory->sizeY;
    out.channels = memory->channels;
    return out.width > 0 && out.height > 0;
}

bool writeTiff(const char* path, const BottomUpPixels& pixels) {
    TiffHandle tif(TIFFOpen(path, "w"));
    if (!tif)
        return false;
    TIFF* t = tif.get();
    const uint16_t channels = static_cast<uint16_t>(pixels.channels);
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                           channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (ok && channels == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const size_t rowBytes = static_cast<size_t>(pixels.width) * channels;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    ok = ok && row;
    for (int32_t r = 0; ok && r < pixels.height; ++r) {
        // TIFF rows go top down; the image's rows bottom up.
        std::memcpy(row.get(), pixels.data + static_cast<size_t>(pixels.height - 1 - r) * rowBytes,
                    rowBytes);
        ok = TIFFWriteScanline(t, row.get(), static_cast<uint32_t>(r), 0) == 1;
    }
    ok = ok && TIFFFlush(t) == 1;
    return ok;
}

} // namespace

ktImageFileManager* ktImageFileManager::instance() {
    static ktImageFileManager manager;
    return &manager;
}

ktImageFileManager::ktImageFileManager() {
    install(this);
}

ktImageFileManager::~ktImageFileManager() = default;

void ktImageFileManager::readImage(ilImageRef& image, const ktString::IString& fileName,
                                   ktString::CString& formatName, ImageFileInfo*) {
    image.reset();
    const char* path = fileName.asUTF8();
    if (formatName.isEmpty()) {
        if (!hasTiffSignature(path))
            return;
    } else if (!isTiffFormatName(formatName)) {
        return;
    }
    if (ilImage* read = readTiff(path)) {
        image = ilImageRef(read);
        formatName = ktString::CString("TIFF");
    }
}

bool ktImageFileManager::writeImage(ilImage* image, const ktString::IString& fileName,
                                    const ktString::CString& formatName, int32_t) {
    if (!image || !isTiffFormatName(formatName))
        return false;
    BottomUpPixels pixels;
    if (!bottomUpPixels(image, pixels) ||
        (pixels.channels != 1 && pixels.channels != 3 && pixels.channels != 4))
        return false;
    ktAtomicFile file;
    if (!file.begin(fileName, false))
        return false;
    if (!writeTiff(file.temporaryPath().asChar(), pixels)) {
        file.abandon();
        return false;
    }
    return file.commit();
}
