// Flat TIFF through libtiff: the first page of a file, and one-page files
// written with LZW compression. Messages of the library stay with the open
// file (per-file handlers), so nothing is printed and other users of
// libtiff keep their own handlers.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include <tiffio.h>

namespace PlatImaging {

namespace {

// A file in memory, readable and, for writing, growable.
struct MemoryFile {
    const uint8_t* data = nullptr;       ///< reading
    std::vector<uint8_t>* out = nullptr; ///< writing
    // The furthest byte written, or the length of the input.
    uint64_t size = 0;
    // May lie beyond size after a seek; readProc then reports the end and writeProc fills the gap.
    uint64_t pos = 0;
    // Set when the vector could not grow. libtiff only sees a failed write, so encodeTiff looks
    // here to answer OutOfMemory.
    bool failed = false;
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    if (n <= 0 || f->pos >= f->size)
        return 0;
    // Gives a short read at the end: with size 1000 and pos 950, a request for 100 returns 50, and
    // the next one 0.
    uint64_t take = std::min<uint64_t>(uint64_t(n), f->size - f->pos);
    const uint8_t* src = f->out ? f->out->data() : f->data;
    std::memcpy(buf, src + f->pos, size_t(take));
    f->pos += take;
    return tmsize_t(take);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    if (!f->out || n < 0)
        return -1;
    // Writing past the end grows the vector, and resize fills the gap with zeros: with 8 bytes
    // held and pos 20, writing 4 gives 24 bytes, of which 8 to 19 are zero.
    uint64_t end = f->pos + uint64_t(n);
    // Keeps the exception out of libtiff's C frames.
    try {
        if (end > f->out->size())
            f->out->resize(size_t(end));
    } catch (const std::bad_alloc&) {
        f->failed = true;
        return -1;
    }
    std::memcpy(f->out->data() + f->pos, buf, size_t(n));
    f->pos = end;
    // Takes the larger value because libtiff seeks back to patch offsets near the start, which
    // must not shorten the file.
    f->size = std::max<uint64_t>(f->size, end);
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    // toff_t is unsigned, so a step back arrives as a huge number; the cast to int64_t makes it
    // negative again. From pos 20, SEEK_CUR with -4 gives 16. A target before the start answers -1
    // and leaves pos as it was.
    int64_t base = whence == SEEK_CUR ? int64_t(f->pos) : whence == SEEK_END ? int64_t(f->size) : 0;
    int64_t to = base + int64_t(off);
    if (to < 0)
        return toff_t(-1);
    f->pos = uint64_t(to);
    return f->pos;
}

// Nothing to release: the MemoryFile and its bytes belong to the caller of openMemory.
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<MemoryFile*>(h)->size;
}
// Zero means no mapping, so libtiff fetches its data through readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // handled: keeps the library's global handler silent
}

// f becomes libtiff's client handle and must stay in place until TIFFClose, which can still write
// through it. Answers null on failure.
TIFF* openMemory(MemoryFile* f, const char* mode) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, quietHandler, nullptr);
    // Bounds any single allocation of libtiff by the limit for pixels, so absurd sizes in a file
    // make the call fail. The minimum keeps the value within the signed tmsize_t.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        opts, tmsize_t(std::min<uint64_t>(pixelByteLimit(), uint64_t(INT64_MAX))));
    TIFF* tif = TIFFClientOpenExt("memory", mode, f, readProc, writeProc, seekProc, closeProc,
                                  sizeProc, mapProc, unmapProc, opts);
    // libtiff has taken over the settings when the open returns, so the options can go whether it
    // worked or not.
    TIFFOpenOptionsFree(opts);
    return tif;
}

uint32_t imageWidth(TIFF* tif) {
    // Stays 0 when the tag is missing.
    uint32_t w = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    return w;
}

// Eight-bit RGB or grey strips with or without alpha: read row by row
// so that straight alpha stays exact.
bool directForm(TIFF* tif, uint16_t* spp, uint16_t* photometric, int* alphaKind) {
    uint16_t bps = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // This tag has no default, so a file without it is left to the RGBA reader.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, photometric))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (TIFFIsTiled(tif) || bps != 8 || planar != PLANARCONFIG_CONTIG)
        return false;
    // The number of colour samples; an alpha sample, if there is one, follows them at index 3 for
    // RGB or 1 for grey. Palette, inverted grey, CMYK and YCbCr go to the RGBA reader.
    int base = 0;
    if (*photometric == PHOTOMETRIC_RGB)
        base = 3;
    else if (*photometric == PHOTOMETRIC_MINISBLACK)
        base = 1;
    else
        return false;
    if (*spp < base)
        return false;
    *alphaKind = -1;
    if (*spp > base && extraCount >= 1 && extra) {
        // An unspecified extra sample counts as associated alpha, as the
        // library's own RGBA reader takes it.
        *alphaKind =
            extra[0] == EXTRASAMPLE_UNASSALPHA ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
    }
    // decodeTiff gives TIFFReadScanline a buffer of width * spp bytes, so the library's own row
    // size must agree: 100 pixels of 4 samples must be 400 bytes.
    return TIFFScanlineSize64(tif) == uint64_t(imageWidth(tif)) * *spp;
}

} // namespace

// Allocates the pixels from the size tags, then fills them in one of two ways: row by row when
// directForm accepts the layout, otherwise through libtiff's RGBA reader. Both leave blue, green,
// red, alpha, and set hasAlpha and premultiplied, from which the format is chosen at the end.
Gdiplus::Status decodeTiff(const uint8_t* data, size_t size, Decoded& out) {
    MemoryFile f;
    f.data = data;
    f.size = size;
    // The "m" turns off memory mapping in libtiff.
    TIFF* tif = openMemory(&f, "rm");
    if (!tif)
        return Gdiplus::GenericError;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    Gdiplus::Status status = allocatePixels(out, width, height);
    if (status != Gdiplus::Ok) {
        TIFFClose(tif);
        // The size came from the file and not from the caller's arguments, so a bad one is
        // reported as a bad file.
        return status == Gdiplus::InvalidParameter ? Gdiplus::GenericError : status;
    }
    uint16_t spp = 0, photometric = 0;
    int alphaKind = -1;
    if (directForm(tif, &spp, &photometric, &alphaKind)) {
        std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(width) * spp]);
        if (!line) {
            TIFFClose(tif);
            return Gdiplus::OutOfMemory;
        }
        for (uint32_t y = 0; y < height && status == Gdiplus::Ok; ++y) {
            if (TIFFReadScanline(tif, line.get(), y, 0) < 0) {
                status = Gdiplus::GenericError;
                break;
            }
            uint8_t* d = out.pixels.get() + size_t(y) * width * 4;
            const uint8_t* s = line.get();
            for (uint32_t x = 0; x < width; ++x, s += spp, d += 4) {
                if (photometric == PHOTOMETRIC_RGB) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = alphaKind >= 0 ? s[3] : 255;
                } else {
                    // Grey is repeated in all three colours; its alpha, if any, is the second
                    // sample.
                    d[0] = d[1] = d[2] = s[0];
                    d[3] = alphaKind >= 0 ? s[1] : 255;
                }
            }
        }
        out.hasAlpha = alphaKind >= 0;
        out.premultiplied = alphaKind == EXTRASAMPLE_ASSOCALPHA;
    } else {
        // TIFFRGBAImageOK requires room for 1024 characters. The text is not used.
        char message[1024];
        // Asks first whether the reader can convert this layout. The read itself gets top-left
        // orientation, so the rows come out top down, and a last argument of 1, so it stops at the
        // first error instead of going on with damaged data.
        if (!TIFFRGBAImageOK(tif, message)) {
            status = Gdiplus::GenericError;
        } else if (!TIFFReadRGBAImageOriented(tif, width, height,
                                              reinterpret_cast<uint32_t*>(out.pixels.get()),
                                              ORIENTATION_TOPLEFT, 1)) {
            status = Gdiplus::GenericError;
        } else {
            // Words of red (low byte), green, blue, alpha: swap to blue first.
            uint8_t* p = out.pixels.get();
            for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 4)
                std::swap(p[0], p[2]);
            uint16_t extraCount = 0;
            uint16_t* extra = nullptr;
            TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
            out.hasAlpha = extraCount > 0;
            out.premultiplied = out.hasAlpha; // the library hands out associated alpha
        }
    }
    if (status == Gdiplus::Ok) {
        float xres = 0, yres = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) &&
            TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres)) {
            // Per centimetre to per inch: 100 becomes 254. Without an absolute unit the values
            // only give the pixel's shape, so both resolutions become 0.
            double scale = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
            out.dpiX = xres * scale;
            out.dpiY = yres * scale;
        }
        out.format = !out.hasAlpha       ? PixelFormat24bppRGB
                     : out.premultiplied ? PixelFormat32bppPARGB
                                         : PixelFormat32bppARGB;
    }
    TIFFClose(tif);
    return status;
}

// Writes the tags first, since libtiff lays out its strips from them, then the rows, then the
// directory. After any failure out is empty.
Gdiplus::Status encodeTiff(const EncodeInput& in, std::vector<uint8_t>& out) {
    out.clear();
    MemoryFile f;
    f.out = &out;
    TIFF* tif = openMemory(&f, "w");
    if (!tif)
        return f.failed ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
    const uint16_t spp = in.hasAlpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(in.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(in.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (in.hasAlpha) {
        // Records which kind of alpha the pixels hold, so that directForm finds the same kind when
        // the file is read back.
        uint16_t extra[1] = {in.premultiplied ? uint16_t(EXTRASAMPLE_ASSOCALPHA)
                                              : uint16_t(EXTRASAMPLE_UNASSALPHA)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (in.dpiX > 0 && in.dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(in.dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(in.dpiY));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // With 0 libtiff picks the rows per strip itself, from the row size, so the size and sample
    // tags have to be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(in.width) * spp]);
    // Without a line buffer the loop and the directory are skipped, but the file is still closed
    // below.
    bool ok = line != nullptr;
    for (int32_t y = 0; ok && y < in.height; ++y) {
        const uint8_t* s = in.bgra + size_t(y) * size_t(in.width) * 4;
        uint8_t* d = line.get();
        for (int32_t x = 0; x < in.width; ++x, s += 4, d += spp) {
            // From blue, green, red to the file's red, green, blue; for spp 3 the fourth source
            // byte is dropped.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (spp == 4)
                d[3] = s[3];
        }
        ok = TIFFWriteScanline(tif, line.get(), uint32_t(y), 0) >= 0;
    }
    // Called here because it reports failure, which TIFFClose cannot.
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    // Looked at after the close, whose last writes may be the ones that run out of memory.
    if (!ok || f.failed) {
        out.clear();
        return (f.failed || !line) ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
    }
    out.resize(size_t(f.size));
    return Gdiplus::Ok;
}

} // namespace PlatImaging
