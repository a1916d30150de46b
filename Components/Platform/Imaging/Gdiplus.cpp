/*
 * Implements the GDI+ image classes, start-up calls and pens on top of the PlatImaging codecs.
 * Files and streams are read whole, decoded and adopted into an ImageData, which keeps 32-bit
 * pixels beside the format to report and the way alpha is stored; blank bitmaps, caller memory and
 * DIBs fill the same state through other constructors. Saving runs the other way: encodeImage
 * finds the encoder by CLSID and gives it packed rows, and Save writes the result out. LockBits
 * and UnlockBits must be paired, for saving, setting pixels and making bitmaps or icons fail with
 * WrongState in between.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/Imaging/GdiplusPrivate.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"

namespace Gdiplus {

const GUID ImageFormatMemoryBMP = {
    0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP = {
    0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {
    0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {
    0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {
    0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF = {
    0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID EncoderQuality = {
    0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

namespace {

using PlatImaging::Kind;

// Set by platImagingHideEncoders. While it is true the encoder list counts as empty and
// encodeImage finds no match, so saving fails as well as listing.
std::atomic<bool> gEncodersHidden{false};
// Counting starts at 1, so the first token differs from a zero-initialised variable.
std::atomic<ULONG_PTR> gNextToken{1};

// Ties the public description of an encoder to the Kind by which encodeImage picks the function to
// run.
struct EncoderEntry {
    ImageCodecInfo info;
    Kind kind;
};

// The identifiers differ only in their first field: id 1 gives 557cf401 and id 6 gives 557cf406.
GUID encoderClsid(uint32_t last) {
    return GUID{
        0x557cf400u + last, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

// Built on the first call and constant afterwards, so encodeImage can keep a pointer to an entry.
// Initialising a local static is thread-safe in C++.
const std::vector<EncoderEntry>& encoders() {
    static const std::vector<EncoderEntry> list = [] {
        auto make = [](uint32_t id, const GUID& format, const char16_t* name,
                       const char16_t* description, const char16_t* extensions,
                       const char16_t* mime, Kind kind) {
            EncoderEntry e;
            e.info.Clsid = encoderClsid(id);
            e.info.FormatID = format;
            e.info.CodecName = name;
            e.info.FormatDescription = description;
            e.info.FilenameExtension = extensions;
            e.info.MimeType = mime;
            e.info.Flags = 0x10007; // encoder, decoder, supports bitmaps, built in
            e.info.Version = 1;
            e.kind = kind;
            return e;
        };
        // The ids skip 3 and 4 and are not indexes: PNG has id 6 but is the fifth entry.
        // GetImageEncoders hands the entries out in this order.
        return std::vector<EncoderEntry>{
            make(0, ImageFormatBMP, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE",
                 u"image/bmp", Kind::Bmp),
            make(1, ImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
                 u"image/jpeg", Kind::Jpeg),
            make(2, ImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif",
                 Kind::Gif),
            make(5, ImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF",
                 u"image/tiff", Kind::Tiff),
            make(6, ImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png",
                 Kind::Png),
        };
    }();
    return list;
}

// An unknown kind is reported as a memory bitmap, the same raw format that the BITMAPINFO
// constructor sets.
const GUID& rawFormatOf(Kind kind) {
    switch (kind) {
    case Kind::Bmp:
        return ImageFormatBMP;
    case Kind::Jpeg:
        return ImageFormatJPEG;
    case Kind::Gif:
        return ImageFormatGIF;
    case Kind::Tiff:
        return ImageFormatTIFF;
    case Kind::Png:
        return ImageFormatPNG;
    case Kind::Unknown:
        break;
    }
    return ImageFormatMemoryBMP;
}

// The formats accepted for LockBits and for new blank bitmaps. A decoded image may report an
// indexed or 16-bit format that is not among them; its pixels can still be locked in one of these
// four.
bool lockableFormat(PixelFormat f) {
    return f == PixelFormat24bppRGB || f == PixelFormat32bppRGB || f == PixelFormat32bppARGB ||
           f == PixelFormat32bppPARGB;
}

// Says how the alpha byte of a format relates to its colours. Callers pass lockable formats, so
// the last return stands for PixelFormat32bppARGB.
Store storeOf(PixelFormat f) {
    if (f == PixelFormat32bppPARGB)
        return Store::Premultiplied;
    if (f == PixelFormat32bppRGB || f == PixelFormat24bppRGB)
        return Store::Opaque;
    return Store::Straight;
}

Status fileStatus(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOMEM:
        return OutOfMemory;
    default:
        return Win32Error;
    }
}

// Reads a whole file; the name is UTF-16.
Status readFile(const WCHAR* name, std::vector<uint8_t>& out) {
    if (!name)
        return InvalidParameter;
    std::string path = platToUtf8(name);
    // Only a regular file is read, and it is opened without blocking: a FIFO
    // or a device would otherwise hold the caller for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fileStatus(errno);
    struct stat st;
    // The check runs on the open descriptor, not on the path, so what is tested is the very file
    // that is read. A directory opens read-only without error and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Win32Error;
    }
    // Once fdopen succeeds the FILE owns the descriptor, and fclose closes both. Only when it
    // fails must fd be closed by hand.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return fileStatus(errno);
    }
    Status status = Ok;
    // Growing the vector can throw. Catching it here lets control reach fclose, so the file is
    // closed on that path too.
    try {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        if (std::ferror(f))
            status = fileStatus(errno);
    } catch (const std::bad_alloc&) {
        status = OutOfMemory;
    }
    std::fclose(f);
    return status;
}

// Reads from the stream's current position to its end. A short read only adds fewer bytes and the
// loop goes on; a successful read of zero bytes is what ends it.
Status readStream(IStream* stream, std::vector<uint8_t>& out) {
    if (!stream)
        return InvalidParameter;
    try {
        uint8_t chunk[65536];
        for (;;) {
            ULONG got = 0;
            HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
            if (FAILED(hr))
                return hr == E_OUTOFMEMORY ? OutOfMemory : Win32Error;
            if (got == 0)
                break;
            out.insert(out.end(), chunk, chunk + got);
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return Ok;
}

} // namespace

// ---------------------------------------------------------------------------
// Image state

void ImageData::adopt(PlatImaging::Decoded&& decoded) {
    // Takes over the decoder's buffer without copying pixels. scan0 points into owned, so it is
    // set after the move and is valid only as long as owned keeps that buffer.
    width = decoded.width;
    height = decoded.height;
    owned = std::move(decoded.pixels);
    scan0 = owned.get();
    stride = ptrdiff_t(width) * 4;
    // A decoded image is never marked Store::Opaque, even when its format has no alpha; hasAlpha
    // carries that fact. With straight pixels, a 32bppARGB lock can therefore use them directly.
    store = decoded.premultiplied ? Store::Premultiplied : Store::Straight;
    format = decoded.format;
    hasAlpha = decoded.hasAlpha;
    raw = rawFormatOf(decoded.kind);
    dpiX = REAL(decoded.dpiX);
    dpiY = REAL(decoded.dpiY);
}

// Called from constructors, which cannot return a status, so a decoding failure is recorded in the
// image state instead.
void ImageData::decodeBytes(const std::vector<uint8_t>& bytes) {
    PlatImaging::Decoded decoded;
    Status status = PlatImaging::decode(bytes.data(), bytes.size(), decoded);
    if (status == Ok)
        adopt(std::move(decoded));
    else
        fail(status);
}

// Rows of 32-bit pixels need no padding, so callers step through the section by width * 4 bytes. A
// negative height asks for the top row first. The caller owns the handle and must delete it.
HBITMAP newSection32(int32_t width, int32_t height, bool topDown, void** bits) {
    BITMAPINFO bmi;
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = topDown ? -height : height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Start-up and encoders

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) {
    // The token is written only after both checks pass, so a failed start leaves the caller's
    // variable alone.
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (output)
        *output = GdiplusStartupOutput();
    *token = gNextToken++;
    return Ok;
}

// Start-up acquires nothing but a number, so there is nothing to release, and the token is not
// looked at.
void GdiplusShutdown(ULONG_PTR) {}

// The size is in bytes for the whole array. Callers allocate that much and pass both numbers on to
// GetImageEncoders.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
    if (!numEncoders || !size)
        return InvalidParameter;
    UINT n = gEncodersHidden ? 0 : UINT(encoders().size());
    *numEncoders = n;
    *size = n * UINT(sizeof(ImageCodecInfo));
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* out) {
    UINT n = gEncodersHidden ? 0 : UINT(encoders().size());
    // The count must match exactly, while the buffer may be larger than needed. With hidden
    // encoders a null buffer or a nonzero count gives GenericError; a count of 0 with a buffer
    // succeeds and writes nothing.
    if (!out || numEncoders != n || size < n * sizeof(ImageCodecInfo))
        return n == 0 ? GenericError : InvalidParameter;
    for (UINT i = 0; i < n; ++i)
        out[i] = encoders()[i].info;
    return Ok;
}

// ---------------------------------------------------------------------------
// Image

Image::Image() : d_(new ImageData) {}

Image::~Image() {
    // The image owns its state, and with it any pixel buffer held there. Pixels wrapped by the
    // scan0 constructor stay with the caller.
    delete d_;
}

// Returns a new object even when loading fails, so a non-null result proves nothing and the status
// must be asked for. The caller deletes it. The colour management flag has no effect, as the
// constructor ignores it.
Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
    return new Bitmap(stream, useEmbeddedColorManagement);
}

// Ok is passed through without being stored, so a later success does not hide an earlier failure
// that nobody has read yet.
Status Image::setStatus(Status status) const {
    if (status != Ok)
        d_->last = status;
    return status;
}

// Reading clears the status: after one failure the first call returns it and a second call returns
// Ok.
Status Image::GetLastStatus() const {
    Status s = d_->last;
    d_->last = Ok;
    return s;
}

UINT Image::GetWidth() {
    return UINT(d_->width);
}

UINT Image::GetHeight() {
    return UINT(d_->height);
}

PixelFormat Image::GetPixelFormat() {
    return d_->format;
}

Status Image::GetRawFormat(GUID* format) {
    if (!format || !d_->valid())
        return setStatus(InvalidParameter);
    *format = d_->raw;
    return Ok;
}

REAL Image::GetHorizontalResolution() {
    // An image without valid state reports 0 and no error is recorded.
    return d_->valid() ? d_->dpiX : 0.0f;
}

REAL Image::GetVerticalResolution() {
    return d_->valid() ? d_->dpiY : 0.0f;
}

namespace {

// Encodes the image's pixels with the encoder of that identifier.
Status encodeImage(ImageData& d, const CLSID* clsid, const EncoderParameters* params,
                   std::vector<uint8_t>& bytes) {
    if (!d.valid() || !clsid)
        return InvalidParameter;
    // During a lock the caller may be halfway through its changes, or hold them in a buffer that
    // UnlockBits has yet to copy back.
    if (d.locked)
        return WrongState;
    const EncoderEntry* entry = nullptr;
    if (!gEncodersHidden)
        for (const EncoderEntry& e : encoders())
            if (e.info.Clsid == *clsid)
                entry = &e;
    if (!entry)
        return UnknownImageFormat;

    PlatImaging::EncodeInput in;
    in.width = d.width;
    in.height = d.height;
    in.hasAlpha = d.hasAlpha;
    in.dpiX = d.dpiX;
    in.dpiY = d.dpiY;
    if (params) {
        for (UINT i = 0; i < params->Count; ++i) {
            const EncoderParameter& p = params->Parameter[i];
            // This test comes first, so a quality meant for JPEG is ignored by the PNG encoder
            // even when its type or value is wrong.
            if (!(p.Guid == EncoderQuality) || entry->kind != Kind::Jpeg)
                continue; // what an encoder does not know it ignores
            if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 || !p.Value)
                return InvalidParameter;
            int32_t q;
            // The value is read as 32 bits, and by memcpy because a caller's pointer need not be
            // aligned. If quality is given twice, the last one counts.
            std::memcpy(&q, p.Value, sizeof q);
            if (q < 0 || q > 100)
                return InvalidParameter;
            in.quality = q;
        }
    }
    // Asked for after the argument checks, so wrong arguments still report their own errors while
    // a status is being forced.
    if (Status forced = PlatImaging::forcedEncodeStatus(); forced != Ok)
        return forced;

    // Straight packed rows: the pixels themselves when they are already so.
    // A TIFF of premultiplied pixels keeps them as they are, its alpha
    // declared associated: straightening would change translucent colours.
    std::unique_ptr<uint8_t[]> copy;
    // Encoders get rows of exactly width * 4 bytes, top row first. At width 10 that is 40, so
    // caller memory with a stride of 64 or -40 is copied first. Opaque pixels match neither wanted
    // form and go through readStraightRow. The copy lives until the encoder returns, because
    // in.bgra is a bare pointer.
    const size_t rowBytes = size_t(d.width) * 4;
    in.premultiplied = entry->kind == Kind::Tiff && d.hasAlpha && d.store == Store::Premultiplied;
    const Store wanted = in.premultiplied ? Store::Premultiplied : Store::Straight;
    if (d.store == wanted && d.stride == ptrdiff_t(rowBytes)) {
        in.bgra = d.scan0;
    } else if (in.premultiplied) {
        copy.reset(new (std::nothrow) uint8_t[rowBytes * size_t(d.height)]);
        if (!copy)
            return OutOfMemory;
        for (int32_t y = 0; y < d.height; ++y)
            std::memcpy(copy.get() + size_t(y) * rowBytes, d.at(0, y), rowBytes);
        in.bgra = copy.get();
    } else {
        copy.reset(new (std::nothrow) uint8_t[rowBytes * size_t(d.height)]);
        if (!copy)
            return OutOfMemory;
        for (int32_t y = 0; y < d.height; ++y)
            d.readStraightRow(0, y, d.width, copy.get() + size_t(y) * rowBytes);
        in.bgra = copy.get();
    }
    switch (entry->kind) {
    case Kind::Bmp:
        return PlatImaging::encodeBmp(in, bytes);
    case Kind::Jpeg:
        return PlatImaging::encodeJpeg(in, bytes);
    case Kind::Gif:
        return PlatImaging::encodeGif(in, bytes);
    case Kind::Tiff:
        return PlatImaging::encodeTiff(in, bytes);
    case Kind::Png:
        return PlatImaging::encodePng(in, bytes);
    case Kind::Unknown:
        break;
    }
    return UnknownImageFormat;
}

} // namespace

Status Image::Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params) {
    if (!filename)
        return setStatus(InvalidParameter);
    std::vector<uint8_t> bytes;
    // Encoding finishes before the file is opened. Mode "wb" empties an existing file, so an
    // encoding error must be found while the old contents are still there.
    Status status = encodeImage(*d_, encoder, params, bytes);
    if (status != Ok)
        return setStatus(status);
    std::string path = platToUtf8(filename);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return setStatus(fileStatus(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int writeError = errno;
    // fclose stands first in the expression so that it runs even after a failed write. It also
    // flushes buffered data, so a full disk may show up only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::remove(path.c_str()); // no half-written file stays behind
        return setStatus(fileStatus(writeError));
    }
    return Ok;
}

Status Image::Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params) {
    if (!stream)
        return setStatus(InvalidParameter);
    std::vector<uint8_t> bytes;
    Status status = encodeImage(*d_, encoder, params, bytes);
    if (status != Ok)
        return setStatus(status);
    size_t done = 0;
    while (done < bytes.size()) {
        // ULONG is 32 bits wide, so large output goes out in pieces of at most 1 GiB. A partial
        // write is no error: the next round continues from done.
        ULONG chunk = ULONG(std::min<size_t>(bytes.size() - done, 1u << 30));
        ULONG written = 0;
        HRESULT hr = stream->Write(bytes.data() + done, chunk, &written);
        if (FAILED(hr))
            return setStatus(hr == E_OUTOFMEMORY ? OutOfMemory : Win32Error);
        // A successful call that writes nothing would make this loop run for ever, so it counts as
        // an error. Bytes already sent stay in the stream.
        if (written == 0)
            return setStatus(Win32Error);
        done += written;
    }
    return Ok;
}

// ---------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap(const WCHAR* filename, BOOL) {
    std::vector<uint8_t> bytes;
    Status status = readFile(filename, bytes);
    if (status != Ok)
        d_->fail(status);
    else
        d_->decodeBytes(bytes);
}

Bitmap::Bitmap(IStream* stream, BOOL) {
    std::vector<uint8_t> bytes;
    Status status = readStream(stream, bytes);
    if (status != Ok)
        d_->fail(status);
    else
        d_->decodeBytes(bytes);
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    // Only the four lockable formats can be created blank; an indexed or 16-bit format leaves the
    // image in its failed state.
    if (!lockableFormat(format)) {
        d_->fail(InvalidParameter);
        return;
    }
    Status status = d_->allocate(width, height);
    if (status != Ok) {
        d_->fail(status);
        return;
    }
    // The format decides only what is reported and how alpha is read. The buffer came from
    // allocate, which is not told the format.
    d_->format = format;
    d_->store = storeOf(format);
    d_->hasAlpha = (format & PixelFormatAlpha) != 0;
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    bool bits32 = format == PixelFormat32bppRGB || format == PixelFormat32bppARGB ||
                  format == PixelFormat32bppPARGB;
    // The image uses the caller's memory without a copy, so that memory must outlive it. A
    // negative stride is allowed, with scan0 at the top row. At width 10 the stride must be at
    // least 40 or at most -40. The stride is widened to 64 bits first because the absolute value
    // of INT_MIN does not fit an int, and the width limit keeps width * 4 within 32 bits.
    if (!bits32 || !scan0 || width < 1 || height < 1 || width > INT32_MAX / 4 ||
        std::abs(int64_t(stride)) < int64_t(width) * 4) {
        d_->fail(InvalidParameter);
        return;
    }
    d_->width = width;
    d_->height = height;
    d_->scan0 = scan0;
    d_->stride = stride;
    d_->format = format;
    d_->store = storeOf(format);
    d_->hasAlpha = (format & PixelFormatAlpha) != 0;
}

Bitmap::Bitmap(const BITMAPINFO* info, void* bits) {
    PackedDibLayout layout;
    // Only the header can be checked, since bits comes without a length. The caller must supply
    // every pixel byte that the header describes.
    if (!info || !bits || platCheckDibHeader(info, &layout) != DibCheck::Ok) {
        d_->fail(InvalidParameter);
        return;
    }
    if (Status forced = PlatImaging::forcedDecodeStatus(); forced != Ok) {
        d_->fail(forced);
        return;
    }
    Status status = d_->allocate(layout.width, layout.height);
    if (status != Ok) {
        d_->fail(status);
        return;
    }
    bool alpha = false;
    if (!platReadDibBits(info, bits, layout, d_->scan0, &alpha)) {
        d_->fail(OutOfMemory);
        return;
    }
    d_->hasAlpha = alpha;
    d_->store = Store::Straight;
    // Alpha takes precedence over the bit count: a 16-bit DIB with alpha is reported as 32bppARGB.
    // The format names the source, while the pixels themselves are now kept as straight 32-bit
    // ones.
    d_->format = alpha                   ? PixelFormat32bppARGB
                 : layout.bitCount == 32 ? PixelFormat32bppRGB
                 : layout.bitCount == 24 ? PixelFormat24bppRGB
                 : layout.bitCount == 16 ? PixelFormat16bppRGB555
                 : layout.bitCount == 8  ? PixelFormat8bppIndexed
                 : layout.bitCount == 4  ? PixelFormat4bppIndexed
                                         : PixelFormat1bppIndexed;
    d_->raw = ImageFormatMemoryBMP;
    // Both values must be positive. With just one of them set, the image keeps the resolution it
    // already had.
    if (layout.xPelsPerMeter > 0 && layout.yPelsPerMeter > 0) {
        d_->dpiX = REAL(layout.xPelsPerMeter * 0.0254);
        d_->dpiY = REAL(layout.yPelsPerMeter * 0.0254);
    }
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
    return new Bitmap(stream, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromBITMAPINFO(const BITMAPINFO* info, void* bits) {
    return new Bitmap(info, bits);
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    ImageData& d = *d_;
    if (!data || !d.valid())
        return setStatus(InvalidParameter);
    if (d.locked)
        return setStatus(WrongState);
    Rect r = rect ? *rect : Rect(0, 0, d.width, d.height);
    // Written as subtractions so that large values cannot overflow. With an image width of 100 and
    // X of 90, a Width of 20 is compared with 10 and refused. X and Y are known to be non-negative
    // by the time they are subtracted.
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > d.width - r.X ||
        r.Height > d.height - r.Y)
        return setStatus(InvalidParameter);
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || !lockableFormat(format))
        return setStatus(InvalidParameter);
    const size_t pixelBytes = GetPixelFormatSize(format) / 8;
    const size_t rowBytes = size_t(r.Width) * pixelBytes;
    uint8_t* scan0 = nullptr;
    ptrdiff_t stride = 0;
    std::unique_ptr<uint8_t[]> buffer;
    // A lock in the format the pixels are kept in hands out the pixels
    // themselves: reading and writing back would both be plain copies.
    const bool direct = !(flags & ImageLockModeUserInputBuf) &&
                        ((format == PixelFormat32bppARGB && d.store == Store::Straight) ||
                         (format == PixelFormat32bppPARGB && d.store == Store::Premultiplied));
    if (direct) {
        // The stride is that of the whole image, not of the rectangle, so callers must step by
        // data->Stride. Writes take effect at once.
        scan0 = d.at(r.X, r.Y);
        stride = d.stride;
    } else if (flags & ImageLockModeUserInputBuf) {
        // The caller's buffer needs no row padding, and its stride may be negative if Scan0 points
        // at the top row.
        if (!data->Scan0 || size_t(std::abs(int64_t(data->Stride))) < rowBytes)
            return setStatus(InvalidParameter);
        scan0 = static_cast<uint8_t*>(data->Scan0);
        stride = data->Stride;
    } else {
        // Rounds a row up to four bytes: 5 pixels at 24 bits take 15 bytes, padded to 16. The
        // limit below is there because data->Stride is an INT.
        const size_t padded = (rowBytes + 3) & ~size_t(3);
        if (padded > size_t(INT32_MAX))
            return setStatus(InvalidParameter);
        // Every row is written below; only the padding needs clearing.
        buffer.reset(new (std::nothrow) uint8_t[padded * size_t(r.Height)]);
        if (!buffer)
            return setStatus(OutOfMemory);
        scan0 = buffer.get();
        stride = ptrdiff_t(padded);
        if (padded > rowBytes)
            for (int32_t y = 0; y < r.Height; ++y)
                std::memset(scan0 + size_t(y) * padded + rowBytes, 0, padded - rowBytes);
    }
    d.lockRect = r;
    // Write-only locks start from the pixels too: what the caller leaves
    // alone comes back unchanged.
    if (!direct)
        for (int32_t y = 0; y < r.Height; ++y)
            d.readRow(r.Y + y, format, scan0 + y * stride);
    // The lock is recorded only now, after the last point of failure, so a refused or failed
    // LockBits leaves the image unlocked.
    d.locked = true;
    d.lockFlags = flags;
    d.lockFormat = format;
    // Moving the buffer leaves its address unchanged, so scan0 stays valid. The image owns it
    // until UnlockBits, after which the caller's Scan0 must not be used.
    d.lockBuffer = std::move(buffer);
    d.lockDirect = direct;
    d.lockScan0 = scan0;
    d.lockStride = stride;
    data->Width = UINT(r.Width);
    data->Height = UINT(r.Height);
    data->Stride = INT(stride);
    data->PixelFormat = format;
    data->Scan0 = scan0;
    data->Reserved = 0;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
    ImageData& d = *d_;
    if (!data)
        return setStatus(InvalidParameter);
    if (!d.locked)
        return setStatus(WrongState);
    // A direct lock has already changed the pixels, and edits made under a read-only lock are
    // dropped. Position and stride come from the stored lock, not from data, so changes the caller
    // made to that structure have no effect.
    if ((d.lockFlags & ImageLockModeWrite) && !d.lockDirect)
        for (int32_t y = 0; y < d.lockRect.Height; ++y)
            d.writeRow(d.lockRect.Y + y, d.lockFormat, d.lockScan0 + y * d.lockStride);
    d.locked = false;
    d.lockBuffer.reset();
    d.lockScan0 = nullptr;
    return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
    // Unlike SetPixel this works during a lock, but changes made in a separate lock buffer are not
    // seen until UnlockBits copies them back.
    if (!color || !d_->valid() || x < 0 || y < 0 || x >= d_->width || y >= d_->height)
        return setStatus(InvalidParameter);
    uint8_t p[4];
    d_->readStraight(x, y, p);
    *color = Color(p[3], p[2], p[1], p[0]);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
    if (!d_->valid() || x < 0 || y < 0 || x >= d_->width || y >= d_->height)
        return setStatus(InvalidParameter);
    // A write lock with its own buffer copies its whole rectangle back on unlocking, which would
    // undo a pixel set in the meantime.
    if (d_->locked)
        return setStatus(WrongState);
    const uint8_t p[4] = {color.GetB(), color.GetG(), color.GetR(), color.GetA()};
    d_->writeStraight(x, y, p);
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
    // The negated comparison also refuses NaN, which a plain xdpi <= 0 would let through.
    if (!d_->valid() || !(xdpi > 0) || !(ydpi > 0))
        return setStatus(InvalidParameter);
    d_->dpiX = xdpi;
    d_->dpiY = ydpi;
    return Ok;
}

namespace {

// A 32-bit section of an image's size, for copies of its pixels.
Status sectionFor(const ImageData& d, bool topDown, HBITMAP* section, void** bits) {
    if (!d.valid())
        return InvalidParameter;
    if (d.locked)
        return WrongState;
    *section = newSection32(d.width, d.height, topDown, bits);
    // The error is read straight after the failed call, before another call can replace it. On
    // success the section belongs to the caller of this helper.
    if (!*section)
        return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? OutOfMemory : Win32Error;
    return Ok;
}

} // namespace

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) {
    if (!out)
        return setStatus(InvalidParameter);
    *out = nullptr;
    ImageData& d = *d_;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    if (Status s = sectionFor(d, false, &bitmap, &bits); s != Ok)
        return setStatus(s);
    // The background is premultiplied once, outside the loops, because the blend below works on
    // premultiplied colours.
    const uint32_t ba = background.GetA();
    const uint32_t bg[3] = {premul(background.GetB(), ba), premul(background.GetG(), ba),
                            premul(background.GetR(), ba)};
    auto* rows = static_cast<uint8_t*>(bits);
    for (int32_t y = 0; y < d.height; ++y) {
        // The section is bottom-up, so image row 0 goes to the last row in memory.
        uint8_t* dst = rows + size_t(d.height - 1 - y) * size_t(d.width) * 4;
        for (int32_t x = 0; x < d.width; ++x, dst += 4) {
            uint8_t s[4];
            d.readStraight(x, y, s);
            // Source over background, with 127 added to round to nearest. A source alpha of 128
            // leaves a rest of 127; over opaque white the background adds (255 * 127 + 127) / 255
            // = 127, and the alpha becomes 128 + 127 = 255. With a fully transparent background
            // the source alpha is kept.
            const uint32_t sa = s[3], rest = 255 - sa;
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t(premul(s[c], sa) + (bg[c] * rest + 127) / 255);
            dst[3] = uint8_t(sa + (ba * rest + 127) / 255);
        }
    }
    *out = bitmap;
    return Ok;
}

Status Bitmap::GetHICON(HICON* icon) {
    if (!icon)
        return setStatus(InvalidParameter);
    *icon = nullptr;
    ImageData& d = *d_;
    // Colour: straight alpha, top row first, as icon images hold it.
    void* bits = nullptr;
    HBITMAP colour = nullptr;
    if (Status s = sectionFor(d, true, &colour, &bits); s != Ok)
        return setStatus(s);
    for (int32_t y = 0; y < d.height; ++y)
        d.readStraightRow(0, y, d.width, static_cast<uint8_t*>(bits) + size_t(y) * d.width * 4);
    // An empty mask: every pixel takes its alpha from the colour.
    struct {
        BITMAPINFOHEADER header;
        // BITMAPINFO has room for one colour, but a 1-bit bitmap needs two, hence this struct with
        // the same leading layout.
        RGBQUAD colors[2];
    } mono{};
    mono.header.biSize = sizeof(BITMAPINFOHEADER);
    mono.header.biWidth = d.width;
    // Top row first, to match the colour section.
    mono.header.biHeight = -d.height;
    mono.header.biPlanes = 1;
    mono.header.biBitCount = 1;
    mono.header.biCompression = BI_RGB;
    mono.colors[1] = RGBQUAD{255, 255, 255, 0};
    // This call overwrites bits, which pointed at the colour rows, so those must be filled in
    // before it.
    HBITMAP mask = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&mono),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
    ICONINFO info;
    info.fIcon = TRUE;
    info.xHotspot = DWORD(d.width / 2);
    info.yHotspot = DWORD(d.height / 2);
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON made = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted whether or not
    // the icon was made. A missing mask skips the icon but still frees the colour section.
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    if (!made)
        return setStatus(OutOfMemory);
    *icon = made;
    return Ok;
}

// ---------------------------------------------------------------------------
// Pen

Pen::Pen(const Color& color, REAL width) : color_(color), width_(width > 0 ? width : 1.0f) {}

Status Pen::SetDashPattern(const REAL* pattern, INT count) {
    if (!pattern || count <= 0 || count > INT(std::size(pattern_)))
        return InvalidParameter;
    // The whole pattern is checked before anything is copied, so a refused one leaves the old
    // pattern in use. The negated test refuses NaN along with zero and negative lengths.
    for (INT i = 0; i < count; ++i)
        if (!(pattern[i] > 0))
            return InvalidParameter;
    std::copy(pattern, pattern + count, pattern_);
    patternCount_ = count;
    return Ok;
}

Status Pen::SetDashOffset(REAL offset) {
    offset_ = offset;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style) {
    // Lengths alternate between dash and gap, so {3, 1, 1, 1} is a long dash, a gap, a dot and a
    // gap. The count passed below must match the array.
    static const REAL dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1},
                      dashDotDot[] = {3, 1, 1, 1, 1, 1};
    switch (style) {
    case DashStyleSolid:
        // A count of zero is what marks a solid line; the old lengths stay in the array but no
        // longer count.
        patternCount_ = 0;
        return Ok;
    case DashStyleDash:
        return SetDashPattern(dash, 2);
    case DashStyleDot:
        return SetDashPattern(dot, 2);
    case DashStyleDashDot:
        return SetDashPattern(dashDot, 4);
    case DashStyleDashDotDot:
        return SetDashPattern(dashDotDot, 6);
    case DashStyleCustom:
        // Custom keeps whatever pattern is set, built-in ones included: after DashStyleDash it
        // succeeds and leaves {3, 1}. After DashStyleSolid it fails until SetDashPattern is
        // called.
        return patternCount_ ? Ok : InvalidParameter;
    }
    return InvalidParameter;
}

} // namespace Gdiplus

void platImagingHideEncoders(bool hidden) {
    // The flag has internal linkage, so this setter has to be defined in the same source file.
    // Decoding does not consult the flag and goes on as before.
    Gdiplus::gEncodersHidden = hidden;
}
