// JPEG through libjpeg-turbo. Its errors end in a longjmp back to the
// function that set the jump point; those functions hold no object with a
// destructor across the library calls.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

namespace PlatImaging {

namespace {

// Drives the library in short helpers that each set their own jump point and report failure as
// false, while decodeJpeg and encodeJpeg own the library object and destroy it on success and
// failure alike. Decoding takes two helpers because the pixels can be allocated only once the
// header has given the size, and that happens between them, outside any jump scope. The reason for
// a failure travels in the flags of the error manager. CMYK images get a further pass that turns
// the inks into colours in place.
struct ErrorMgr {
    // Must stay the first member: the handlers receive a pointer to it and cast that back to
    // ErrorMgr.
    jpeg_error_mgr pub;
    // Valid only while the function that called setjmp is still running, so every helper sets it
    // anew.
    jmp_buf jump;
    bool truncated;
    bool outOfMemory;
};

[[noreturn]] void errorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorMgr*>(c->err);
    // Recorded before the jump, because the helper that is jumped to only returns false.
    if (c->err->msg_code == JERR_OUT_OF_MEMORY)
        e->outOfMemory = true;
    std::longjmp(e->jump, 1);
}

// Warnings are silent, but a file that ends early is remembered: the
// library would fill the missing rows with grey and call it done.
void emitMessage(j_common_ptr c, int level) {
    // Levels from 0 up are trace messages; warnings come as negative levels.
    if (level >= 0)
        return;
    auto* e = reinterpret_cast<ErrorMgr*>(c->err);
    if (c->err->msg_code == JWRN_JPEG_EOF)
        e->truncated = true;
    c->err->num_warnings++;
}

void setUpErrors(ErrorMgr* err) {
    // Fills in the whole table, so our two handlers have to be set after it.
    jpeg_std_error(&err->pub);
    err->pub.error_exit = errorExit;
    err->pub.emit_message = emitMessage;
    err->truncated = false;
    err->outOfMemory = false;
}

bool readHeader(j_decompress_ptr cinfo, ErrorMgr* err, const uint8_t* data, size_t size) {
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    // The library turns YCCK into CMYK but neither into RGB, so decodeJpeg does that step itself.
    // The choice must follow jpeg_read_header, which sets its own default.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        cinfo->out_color_space = JCS_CMYK;
    else
        cinfo->out_color_space = JCS_EXT_BGRA;
    return true;
}

bool readRows(j_decompress_ptr cinfo, ErrorMgr* err, uint8_t* pixels) {
    if (setjmp(err->jump))
        return false;
    jpeg_start_decompress(cinfo);
    // The row stride and the allocation both count four bytes per pixel.
    if (cinfo->output_components != 4)
        return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + size_t(cinfo->output_scanline) * cinfo->output_width * 4;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

bool writeAll(j_compress_ptr cinfo, ErrorMgr* err, const EncodeInput* in, unsigned char** buffer,
              unsigned long* size) {
    if (setjmp(err->jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = JDIMENSION(in->width);
    cinfo->image_height = JDIMENSION(in->height);
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX; // JPEG keeps no alpha
    // Picks its settings from in_color_space, so that comes first; quality and density come after,
    // or they would be reset.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, in->quality, TRUE);
    double x = std::round(in->dpiX), y = std::round(in->dpiY);
    // JFIF holds densities as 16-bit integers. 96.4 is written as 96, while 0.4 rounds to 0 and
    // leaves the defaults.
    if (x >= 1 && y >= 1 && x <= 65535 && y <= 65535) {
        cinfo->write_JFIF_header = TRUE;
        cinfo->density_unit = 1; // dots per inch
        cinfo->X_density = UINT16(x);
        cinfo->Y_density = UINT16(y);
    }
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(in->bgra + size_t(cinfo->next_scanline) * size_t(in->width) * 4);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

Gdiplus::Status decodeJpeg(const uint8_t* data, size_t size, Decoded& out) {
    jpeg_decompress_struct cinfo;
    // The library may fail while creating its object; zeroed memory lets the destroy call see that
    // there is nothing to release.
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorMgr err;
    setUpErrors(&err);
    cinfo.err = &err.pub;
    Gdiplus::Status status = Gdiplus::GenericError;
    bool adobe = false;
    if (readHeader(&cinfo, &err, data, size)) {
        status = allocatePixels(out, cinfo.image_width, cinfo.image_height);
        adobe = cinfo.saw_Adobe_marker;
        if (status == Gdiplus::Ok) {
            if (!readRows(&cinfo, &err, out.pixels.get()))
                status = err.outOfMemory ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
            else if (err.truncated)
                status = Gdiplus::GenericError;
        }
        if (status == Gdiplus::Ok && cinfo.saw_JFIF_marker) {
            // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 becomes 299.72. Other units
            // give only an aspect ratio, so the default resolution stays.
            if (cinfo.density_unit == 1) {
                out.dpiX = cinfo.X_density;
                out.dpiY = cinfo.Y_density;
            } else if (cinfo.density_unit == 2) {
                out.dpiX = cinfo.X_density * 2.54;
                out.dpiY = cinfo.Y_density * 2.54;
            }
        }
    } else if (err.outOfMemory) {
        status = Gdiplus::OutOfMemory;
    }
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    jpeg_destroy_decompress(&cinfo);
    if (status != Gdiplus::Ok)
        return status;
    if (cmyk) {
        // Adobe's files store the inks inverted.
        size_t n = size_t(out.width) * size_t(out.height);
        uint8_t* p = out.pixels.get();
        for (size_t i = 0; i < n; ++i, p += 4) {
            int c = p[0], m = p[1], y = p[2], k = p[3];
            // After this 255 means no ink in both kinds of file; without the marker the values are
            // flipped to match.
            if (!adobe) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Red is what cyan and black let through, rounded to nearest: c 200 and k 100 give
            // (20000 + 127) / 255 = 78. The inks were copied to locals because the result
            // overwrites them.
            p[2] = uint8_t((c * k + 127) / 255);
            p[1] = uint8_t((m * k + 127) / 255);
            p[0] = uint8_t((y * k + 127) / 255);
            p[3] = 255;
        }
    }
    out.hasAlpha = false;
    // Describes the file's colours; the pixels in memory still take four bytes each.
    out.format = PixelFormat24bppRGB;
    return Gdiplus::Ok;
}

Gdiplus::Status encodeJpeg(const EncodeInput& in, std::vector<uint8_t>& out) {
    out.clear();
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorMgr err;
    setUpErrors(&err);
    cinfo.err = &err.pub;
    // Null makes jpeg_mem_dest allocate the buffer with malloc, hence std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = writeAll(&cinfo, &err, &in, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    Gdiplus::Status status = Gdiplus::Ok;
    if (!ok) {
        status = err.outOfMemory ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
    } else {
        try {
            out.assign(buffer, buffer + size);
        } catch (const std::bad_alloc&) {
            status = Gdiplus::OutOfMemory;
        }
    }
    std::free(buffer);
    return status;
}

} // namespace PlatImaging
