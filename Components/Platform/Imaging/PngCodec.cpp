// PNG through libpng. libpng reports errors by longjmp, so the functions
// that call it set their jump point and hold no object with a destructor
// between that point and the calls.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

namespace PlatImaging {

namespace {

// A cursor over the caller's bytes, which are not copied here. pos never passes size, so the
// subtraction in readFn cannot wrap. It sits on decodePng's stack, where it has to outlive every
// libpng call that may read.
struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Compares with what is left rather than adding pos and n, a sum that could overflow. With
    // size 100 and pos 90, a request for 10 bytes passes and one for 11 ends in the jump.
    if (n > src->size - src->pos)
        png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// Errors end in the jump; the message is not needed by callers.
[[noreturn]] void errorFn(png_structp png, png_const_charp) {
    // Lands at the setjmp made last on this png, so each function that drives libpng must set its
    // own: the frame of an earlier one is gone once it has returned. libpng does not allow its
    // error function to return.
    png_longjmp(png, 1);
}
void warningFn(png_structp, png_const_charp) {}

// Filled through a pointer into decodePng's frame, so the values are not locals of the function
// that calls setjmp.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    bool alpha = false;
    bool metric = false;
    png_uint_32 xppu = 0, yppu = 0;
};

// Reads up to the pixels and sets the transforms that give 8-bit blue,
// green, red, alpha.
bool readHeader(png_structp png, png_infop info, Header* h) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int bitDepth = 0, interlace = 0;
    png_get_IHDR(png, info, &h->width, &h->height, &bitDepth, &h->colorType, &interlace, nullptr,
                 nullptr);
    // A tRNS chunk gives transparency to palette, grey or RGB images that have no alpha channel,
    // so it counts as alpha as well.
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    h->alpha = (h->colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    if (h->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Grey only: the palette transform already widens small indices. One-bit grey turns 1 into
    // 255, not into 1.
    if (h->colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (trns)
        png_set_tRNS_to_alpha(png);
    // Scales with rounding instead of dropping the low byte: the sample 0x00FF becomes 1, where
    // cutting would give 0.
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (h->colorType == PNG_COLOR_TYPE_GRAY || h->colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Images without alpha get an opaque fourth byte, so each source type ends up with four bytes
    // a pixel.
    if (!h->alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Has to be asked for before png_read_update_info. png_read_image then makes all passes of an
    // interlaced file over the same rows.
    png_set_interlace_handling(png);
    // Brings info up to date with the transforms; without it the row size checked below would be
    // that of the stored form.
    png_read_update_info(png, info);
    int unit = 0;
    if (png_get_pHYs(png, info, &h->xppu, &h->yppu, &unit) && unit == PNG_RESOLUTION_METER)
        h->metric = true;
    // decodePng spaces its row pointers width * 4 bytes apart, so any other row size would write
    // into the next row or past the buffer. A width of 100 must give 400.
    return png_get_rowbytes(png, info) == png_size_t(h->width) * 4;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The trailing chunks are not read: nothing after the pixels is used,
    // and a file cut right after them keeps its whole image.
    png_read_image(png, rows);
    return true;
}

// failed survives the jump and lets encodePng tell lack of memory from other libpng errors.
struct WriteSink {
    std::vector<uint8_t>* out;
    bool failed;
};

void writeFn(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<WriteSink*>(png_get_io_ptr(png));
    // An exception must not travel through libpng's C frames, so it becomes a flag here and a
    // libpng error below.
    try {
        sink->out->insert(sink->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }
    if (sink->failed) // the jump leaves no handler half-run
        png_error(png, "out of memory");
}
// The vector needs no flushing, but a function is still given: for a null one libpng uses its
// stdio flush, which would take the sink for a FILE.
void flushFn(png_structp) {}

bool writeAll(png_structp png, png_infop info, const EncodeInput* in, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(in->width), png_uint_32(in->height), 8,
                 in->hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores dots per metre: 96 dpi / 0.0254 is 3779.53, stored as 3780.
    double x = std::round(in->dpiX / 0.0254), y = std::round(in->dpiY / 0.0254);
    // Keeps the casts within 32 bits (4e9 is below 2^32). A zero, negative or NaN resolution fails
    // the test and the chunk is left out.
    if (x > 0 && y > 0 && x < 4e9 && y < 4e9)
        png_set_pHYs(png, info, png_uint_32(x), png_uint_32(y), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Set after the header is written and applied to the rows alone: the file says RGB while the
    // rows come in as blue, green, red.
    png_set_bgr(png);
    if (!in->hasAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

Gdiplus::Status decodePng(const uint8_t* data, size_t size, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warningFn);
    if (!png)
        return Gdiplus::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Gdiplus::OutOfMemory;
    }
    ReadSource src{data, size, 0};
    png_set_read_fn(png, &src, readFn);
    // Our own limit decides on memory; libpng's only guards the arithmetic.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 64u << 20);

    Header h;
    // Stands as the answer when readHeader fails.
    Gdiplus::Status status = Gdiplus::GenericError;
    // Owned here, outside the functions that set a jump point, so a jump never skips its
    // destructor.
    std::unique_ptr<png_bytep[]> rows;
    if (readHeader(png, info, &h)) {
        status = allocatePixels(out, h.width, h.height);
        if (status == Gdiplus::Ok) {
            rows.reset(new (std::nothrow) png_bytep[h.height]);
            if (!rows)
                status = Gdiplus::OutOfMemory;
        }
        if (status == Gdiplus::Ok) {
            for (png_uint_32 y = 0; y < h.height; ++y)
                rows[y] = out.pixels.get() + size_t(y) * h.width * 4;
            if (!readRows(png, rows.get()))
                status = Gdiplus::GenericError;
        }
    }
    // Runs before the status is looked at, so success and failure both release libpng's memory.
    png_destroy_read_struct(&png, &info, nullptr);
    if (status != Gdiplus::Ok)
        return status;
    out.hasAlpha = h.alpha;
    // The format describes the source: pixels without alpha still take four bytes each, the last
    // one 255.
    out.format = h.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    if (h.metric) {
        out.dpiX = h.xppu * 0.0254;
        out.dpiY = h.yppu * 0.0254;
    }
    return Gdiplus::Ok;
}

// Expects rows packed at width * 4 bytes. After a failure out may hold the start of a file, so the
// status has to be checked before it is used.
Gdiplus::Status encodePng(const EncodeInput& in, std::vector<uint8_t>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warningFn);
    if (!png)
        return Gdiplus::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[size_t(in.height)]);
    if (!info || !rows) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return Gdiplus::OutOfMemory;
    }
    for (int32_t y = 0; y < in.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(in.bgra + size_t(y) * size_t(in.width) * 4);
    WriteSink sink{&out, false};
    png_set_write_fn(png, &sink, writeFn, flushFn);
    bool ok = writeAll(png, info, &in, rows.get());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        return sink.failed ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
    return Gdiplus::Ok;
}

} // namespace PlatImaging
