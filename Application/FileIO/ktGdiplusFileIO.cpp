/*
 * Reads and writes single-layer pictures through the image codec, and finds a picture's size from
 * its header bytes without decoding. Reading first checks the file's signature, then decodes, then
 * applies the document size limits; readInfo and readDocument both go through readImage, so they
 * refuse the same pictures. Writing picks the format from the extension, flattens the document and
 * hands the result to writeImage, which encodes into a temporary file and commits it at the end.
 * The state kept here between calls is the JPEG quality request, which the next writeDocument
 * consumes whatever its outcome.
 */
#include "Application/FileIO/ktGdiplusFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Several names may share one codec format: "JPG" and "JPEG" give the same GUID, as do "TIF" and
// "TIFF". The search ignores case and stops at the first match.
const struct {
    const char* name;
    const GUID* format;
} kFormats[] = {
    {"PNG", &Gdiplus::ImageFormatPNG},  {"JPEG", &Gdiplus::ImageFormatJPEG},
    {"JPG", &Gdiplus::ImageFormatJPEG}, {"BMP", &Gdiplus::ImageFormatBMP},
    {"GIF", &Gdiplus::ImageFormatGIF},  {"TIFF", &Gdiplus::ImageFormatTIFF},
    {"TIF", &Gdiplus::ImageFormatTIFF},
};

const GUID* formatGuid(const ktString::CString& name) {
    for (const auto& f : kFormats)
        if (name.compareNoCase(ktString::CString(f.name)) == 0)
            return f.format;
    return nullptr;
}

/// A copy of a premultiplied image laid over opaque white.
ilImageRef overWhite(ilImage* image) {
    // Works on a copy because the loop below overwrites pixels in place, and the caller's image
    // must keep its alpha.
    ilImageRef copy(ilDKMemoryImg::makeMemoryCopy(image));
    auto* memory = dynamic_cast<ilMemoryImg*>(copy.get());
    if (!memory || memory->validate() != 0 || memory->channels != 4 || !memory->getBuffer())
        return ilImageRef();
    auto* p = static_cast<uint8_t*>(memory->getBuffer());
    const size_t count = size_t(memory->sizeX) * size_t(memory->sizeY);
    for (size_t i = 0; i < count; ++i, p += 4) {
        // With premultiplied colour, laying over white only adds the uncovered share, 255 - alpha,
        // to each channel. Half-covered red (128, 0, 0, alpha 128) has 127 uncovered and becomes
        // (255, 127, 127). The sum stays within a byte only while no colour exceeds its alpha, so
        // straight-alpha input would wrap around.
        const uint8_t under = uint8_t(255 - p[3]);
        p[0] = uint8_t(p[0] + under);
        p[1] = uint8_t(p[1] + under);
        p[2] = uint8_t(p[2] + under);
        p[3] = 255;
    }
    return copy;
}

} // namespace

// TIFF is absent from these lists, although formatOfExtension accepts it for writing; canReadFile
// does not recognise it either.
ktGdiplusFileIO::ktGdiplusFileIO() {
    filterEntries = {"PNG Image", "|", "*.png", "|", "JPEG Image", "|", "*.jpg;*.jpeg", "|",
                     "BMP Image", "|", "*.bmp", "|", "GIF Image",  "|", "*.gif",        "|"};
    extensionPatterns = {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif"};
    extensions = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
    formatNames = {"PNG", "JPEG", "BMP", "GIF"};
}

// The extension must include its dot, and case is ignored: ".JPG" gives "JPEG". An empty result is
// what makes writeDocument refuse a file name.
ktString::CString ktGdiplusFileIO::formatOfExtension(const ktString::CString& extension) {
    const struct {
        const char* extension;
        const char* name;
    } table[] = {{".png", "PNG"}, {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".bmp", "BMP"},
                 {".gif", "GIF"}, {".tif", "TIFF"}, {".tiff", "TIFF"}};
    for (const auto& entry : table)
        if (extension.compareNoCase(ktString::CString(entry.extension)) == 0)
            return entry.name;
    return ktString::CString();
}

bool ktGdiplusFileIO::canReadFile(const ktString::IString& fileName) {
    std::FILE* file = std::fopen(fileName.asUTF8(), "rb");
    if (!file)
        return false;
    unsigned char head[8] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // Each test checks the count of bytes read before it compares, so an empty or very short file
    // matches nothing. "GIF8" covers both GIF87a and GIF89a.
    const bool png = n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    const bool bmp = n >= 2 && head[0] == 'B' && head[1] == 'M';
    const bool gif = n >= 4 && std::memcmp(head, "GIF8", 4) == 0;
    return png || jpeg || bmp || gif;
}

ilImageRef ktGdiplusFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                      ktString::CString& formatName, ImageFileInfo* info) {
    // Cleared first, so that a failure at any step below leaves the caller with an empty image and
    // not with the previous picture.
    image.reset();
    if (!canReadFile(fileName)) {
        fail("the file is not a PNG, JPEG, BMP or GIF picture");
        return image;
    }
    ktString::CString format;
    BridgeImageInfo bridge;
    image = loadImageFileWithGdiplus(fileName, &format, &bridge, false);
    if (!image) {
        fail("the picture cannot be decoded");
        return image;
    }
    // The limits of a document read: the gallery's information and a
    // brush texture must not take a picture that File > Open refuses.
    image->validate();
    if (!ktDocumentLimits::current().fits(image->sizeX, image->sizeY)) {
        image.reset();
        fail("the picture is larger than the largest allowed");
        return image;
    }
    // The format name and the info are filled in only after every check has passed; on failure
    // they keep what the caller had.
    formatName = format;
    if (info) {
        *info = ImageFileInfo();
        info->width = image->sizeX;
        info->height = image->sizeY;
        info->layerCount = 1;
        info->xResolution = float(bridge.xResolution);
        info->yResolution = float(bridge.yResolution);
        info->resolutionUnit = 2;
    }
    return image;
}

// Decodes the whole picture to fill the info, so its cost is that of a full read; getImageSize is
// the cheap way to learn the dimensions.
bool ktGdiplusFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ilImageRef image;
    ktString::CString format;
    return bool(readImage(image, fileName, format, &info));
}

namespace {

// Takes at most four bytes, most significant first: 01 2C gives 300.
uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The same for least significant first, hence the walk from the last byte down: 2C 01 gives 300.
uint32_t littleEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The frame size of a JPEG: the first start-of-frame marker's, the markers
// before it stepped over by their lengths.
bool jpegSize(std::FILE* file, int32_t& width, int32_t& height) {
    unsigned char b[8];
    if (std::fseek(file, 2, SEEK_SET) != 0)
        return false;
    // The cap on segments bounds the work on a file that holds an endless run of small ones
    // without a frame.
    for (int markers = 0; markers < 4096; ++markers) {
        if (std::fread(b, 1, 4, file) != 4 || b[0] != 0xFF)
            return false;
        const unsigned char marker = b[1];
        const long length = long(bigEndian(b + 2, 2));
        // C0 to CF are the start-of-frame codes except for three: C4 defines Huffman tables, C8 is
        // reserved and CC sets arithmetic coding conditions. Taking one of those for a frame would
        // read table bytes as a size.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (std::fread(b, 1, 5, file) != 5)
                return false;
            // The frame data starts with one byte of sample precision, then the height and only
            // then the width, each two bytes.
            height = int32_t(bigEndian(b + 1, 2));
            width = int32_t(bigEndian(b + 3, 2));
            return true;
        }
        // A segment's length counts its own two bytes, which are already read: a length of 16
        // means skipping 14. Below 2 the skip would go backwards.
        if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0)
            return false;
    }
    return false;
}

} // namespace

bool ktGdiplusFileIO::getImageSize(const ktString::IString& fileName, int32_t& width,
                                   int32_t& height) {
    std::FILE* file = std::fopen(fileName.asUTF8(), "rb");
    if (!file)
        return false;
    // 26 bytes reach the end of the height field in a BMP header, the furthest of the fields read
    // from this buffer.
    unsigned char head[26] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    bool known = false;
    if (n >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(head + 12, "IHDR", 4) == 0) {
        // PNG sizes are unsigned 32-bit; the clamp keeps one above INT32_MAX from turning negative
        // in the conversion.
        width = int32_t(std::min<uint32_t>(bigEndian(head + 16, 4), INT32_MAX));
        height = int32_t(std::min<uint32_t>(bigEndian(head + 20, 4), INT32_MAX));
        known = true;
    } else if (n >= 10 && std::memcmp(head, "GIF8", 4) == 0) {
        width = int32_t(littleEndian(head + 6, 2));
        height = int32_t(littleEndian(head + 8, 2));
        known = true;
    } else if (n >= 26 && head[0] == 'B' && head[1] == 'M') {
        // The header's own length tells its layout: the 12-byte form stores 16-bit sizes, the
        // others are read as signed 32-bit ones.
        const uint32_t header = littleEndian(head + 14, 4);
        if (header == 12) {
            width = int32_t(littleEndian(head + 18, 2));
            height = int32_t(littleEndian(head + 20, 2));
        } else {
            width = int32_t(littleEndian(head + 18, 4));
            // -600 gives 600. INT32_MIN has no positive counterpart in 32 bits, so negating it
            // would overflow; it becomes INT32_MAX.
            const int32_t h = int32_t(littleEndian(head + 22, 4));
            // A negative height is a picture stored top row first.
            height = h == INT32_MIN ? INT32_MAX : (h < 0 ? -h : h);
        }
        known = true;
    } else if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        // jpegSize seeks to its own start, so the bytes already consumed from the file do not
        // matter.
        known = jpegSize(file, width, height);
    }
    std::fclose(file);
    // This rejects a negative BMP width, by which time the outputs are already written; callers
    // should use them only when the result is true. A size of zero passes.
    return known && width >= 0 && height >= 0;
}

bool ktGdiplusFileIO::readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                                   ktUtil::TaskProgress* progress) {
    ilImageRef image;
    ktString::CString format;
    ImageFileInfo info;
    if (!readImage(image, fileName, format, &info))
        return false;
    auto* memory = dynamic_cast<ilMemoryImg*>(image.get());
    if (!memory || memory->channels != 4 || !memory->getBuffer())
        return fail("the picture has no pixels in memory");
    // The codec decodes in one call, so the extent is known only now; half
    // the work is done, the copy into the layers is the other half.
    if (progress) {
        progress->setRange(ktUtil::ProgressRange(memory->sizeX, memory->sizeY, 1));
        progress->setValue(0.5f);
    }
    // Built aside and moved into the caller's document at the end, so a failed read leaves that
    // document untouched.
    ktLayeredDocument out;
    out.width = memory->sizeX;
    out.height = memory->sizeY;
    out.info = info;
    out.currentLayer = 0;
    ktString::CString error;
    if (!out.composite.allocate(out.width, out.height, 4, error))
        return fail(error);
    // One block copy sized by the composite, which relies on the four-channel check above and on
    // both buffers having the same row layout.
    std::memcpy(out.composite.pixels.data(), memory->getBuffer(), out.composite.pixels.size());
    out.layers.resize(1);
    out.layers[0].image = out.composite;
    document = std::move(out);
    if (progress && !progress->isCancelled())
        progress->setState(0);
    return true;
}

bool ktGdiplusFileIO::writeDocument(const ktLayeredDocument& document,
                                    const ktString::IString& fileName,
                                    ktUtil::TaskProgress* progress) {
    // The request is taken and cleared before anything can fail, so a refused write cannot pass
    // its quality on to a later document.
    const bool qualityGiven = qualityGiven_;
    qualityGiven_ = false;
    // A save's temporary is written in the format of the file it becomes.
    const ktString::CString target = ktAtomicFile::targetOfTemporary(fileName.asUTF8());
    const char* path = target.asChar();
    // The dot is sought only after the last slash: "a.b/picture" has no extension and is refused,
    // where a search of the whole path would find ".b/picture".
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash ? slash : path, '.');
    const ktString::CString format = formatOfExtension(dot ? ktString::CString(dot) : "");
    if (format.isEmpty())
        return fail("the file's extension names no flat image format");
    ilImageRef image = toImage(document.flatten());
    if (!image)
        return fail("the document has no picture to write");
    // The bytes go to the name the caller gave, not to the target, which served only to choose the
    // format.
    if (!writeImage(image.get(), fileName, format, qualityGiven, quality_))
        return false;
    if (progress && !progress->isCancelled())
        progress->setState(0);
    return true;
}

bool ktGdiplusFileIO::writeImage(ilImage* image, const ktString::IString& fileName,
                                 const ktString::CString& formatName, bool qualityGiven,
                                 int32_t quality) {
    const GUID* format = formatGuid(formatName);
    if (!format)
        return fail("the format cannot be written");
    const bool jpeg = *format == Gdiplus::ImageFormatJPEG;
    ilImageRef source(image);
    if (jpeg)
        source = overWhite(image);
    // A failed flattening leaves the source empty and ends in the same refusal as an image that
    // cannot be converted.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(source ? ilImageToGdiplusBitmap(source.get(), true)
                                                   : nullptr);
    if (!bitmap)
        return fail("the image cannot be encoded (8-bit, 4-channel pixels are needed)");
    CLSID encoder;
    if (!encoderClsidForFormat(*format, encoder))
        return fail("no encoder for the format");

    Gdiplus::EncoderParameters parameters;
    // Out-of-range qualities are pulled in, 150 to 100. The parameter block stores only the
    // address of this variable, so it must live until Save returns.
    ULONG value = ULONG(std::clamp(quality, 0, 100));
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].Value = &value;
    // Without a request, or for another format, no parameters are passed and the encoder uses its
    // own defaults; the quality argument is then ignored.
    const Gdiplus::EncoderParameters* options = jpeg && qualityGiven ? &parameters : nullptr;

    // From a successful begin onwards, each path must end in abandon or commit; the encoders write
    // to the temporary path only.
    ktAtomicFile file;
    if (!file.begin(fileName, false))
        return fail("a temporary file cannot be created beside the file");
    const ktString::IString temporary(file.temporaryPath(), ktString::UTF8);
    Gdiplus::Status status = bitmap->Save(temporary.asWChar(), &encoder, options);
    if (status == Gdiplus::OutOfMemory) {
        // Encode out of process, as decoding does.
        BridgeImageInfo request;
        request.setQuality(jpeg && qualityGiven, int(value));
        // "JPG" is turned into "JPEG" for the request; other names go as the caller spelled them.
        // The source sent is the flattened one, so a JPEG is already over white here.
        const ktString::CString name(jpeg ? "JPEG" : formatName.asChar());
        // The outcome is folded back into the status, so that the single check below handles
        // failure of either encoder.
        status = requestSaveImage(source.get(), temporary, name, &request) ? Gdiplus::Ok
                                                                           : Gdiplus::OutOfMemory;
    }
    if (status != Gdiplus::Ok) {
        file.abandon();
        return fail("the image cannot be encoded");
    }
    return file.commit() || fail("the file cannot be written");
}
