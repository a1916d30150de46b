/*
 * Carries out the bridge's three image operations with GDI+: decoding an image file into a raw
 * pixel file, encoding raw pixels into an image file, and reading an image's size. Each takes the
 * request record and fills in the reply; on false the caller writes no reply, so a partly filled
 * one does no harm. Raw pixels take 4 bytes each, rows follow one another without padding, and the
 * bottom row comes first in both directions. The GDI+ service must have been started before any of
 * this is called.
 */
#include "Bridge/BridgeOperations.h"

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using ktString::IString;

namespace {

// The bitmap of an image file; null only when no object could be made (a
// file that does not decode gives a bitmap of size 0).
std::unique_ptr<Gdiplus::Bitmap> bitmapOfFile(const IString& path) {
    // FALSE tells GDI+ not to apply colour correction embedded in the file.
    return std::unique_ptr<Gdiplus::Bitmap>(new (std::nothrow)
                                                Gdiplus::Bitmap(path.asWChar(), FALSE));
}

// The encoder's image format for an exact format name; null for none.
const GUID* formatOfName(const IString& name) {
    // The entries point at GDI+'s own constants, so the returned pointer stays valid and is not
    // the caller's to free.
    static const struct {
        const char16_t* name;
        const GUID* format;
    } table[] = {
        {u"BMP", &Gdiplus::ImageFormatBMP},   {u"JPEG", &Gdiplus::ImageFormatJPEG},
        {u"PNG", &Gdiplus::ImageFormatPNG},   {u"GIF", &Gdiplus::ImageFormatGIF},
        {u"TIFF", &Gdiplus::ImageFormatTIFF},
    };
    for (const auto& entry : table)
        if (name == IString(entry.name))
            return entry.format;
    return nullptr;
}

// A bitmap locked for the whole image, unlocked when it goes.
class Locked {
public:
    // GDI+ converts the pixels to the requested format while locking, so callers can rely on it
    // whatever the image's own format is. The bitmap is kept by reference and must outlive this
    // object; data() and row() may be used only after ok() returned true.
    Locked(Gdiplus::Bitmap& bitmap, int width, int height, UINT mode, Gdiplus::PixelFormat format)
        : bitmap_(bitmap) {
        Gdiplus::Rect rect(0, 0, width, height);
        ok_ = bitmap.LockBits(&rect, mode, format, &data_) == Gdiplus::Ok;
        // A lock without memory is given back at once and counted as failed, so the destructor
        // does not unlock a second time.
        if (ok_ && !data_.Scan0) {
            bitmap_.UnlockBits(&data_);
            ok_ = false;
        }
    }
    ~Locked() {
        if (ok_)
            bitmap_.UnlockBits(&data_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool ok() const { return ok_; }
    const Gdiplus::BitmapData& data() const { return data_; }
    // Row 0 is the top one. The stride can be larger than the pixels of a row and can be negative,
    // so the offset is computed in a signed type as wide as a pointer.
    uint8_t* row(int y) const {
        return static_cast<uint8_t*>(data_.Scan0) + ptrdiff_t(y) * data_.Stride;
    }

private:
    Gdiplus::Bitmap& bitmap_;
    Gdiplus::BitmapData data_;
    bool ok_ = false;
};

// Writes the locked rows into the file, bottom row first.
bool writeRows(const Locked& locked, ktOS::PrivateFile& file) {
    const int width = int(locked.data().Width), height = int(locked.data().Height);
    // Only the pixels are written, not the padding the stride may contain. With a height of 3 the
    // rows go out as 2, 1, 0.
    const size_t rowBytes = size_t(width) * 4;
    for (int i = 0; i < height; ++i)
        if (!file.write(locked.row(height - 1 - i), rowBytes))
            return false;
    return true;
}

} // namespace

// Gives dots per inch, or 0.0 for no usable resolution. Unit 2 is taken as it is; unit 3 is
// multiplied by 2.54, so 100 becomes about 254. Any other unit leaves 0 and ends up as none, as do
// negative values.
double bridgeSaveResolution(int32_t unit, double value) {
    double dpi = 0.0;
    if (unit == 2)
        dpi = value;
    else if (unit == 3)
        dpi = value * double(2.54f); // the single-precision constant
    // What single precision cannot hold (a NaN, an infinity, 1e300) is no
    // resolution: narrowing it would be undefined.
    if (!std::isfinite(dpi) || dpi <= 0.0 || dpi > double(FLT_MAX))
        return 0.0;
    return dpi;
}

// On success the temporary pixel file stays on disk and its path travels in the reply, so whoever
// gets the reply has to remove it. On failure it is deleted here.
bool bridgeOpenFromFile(const BridgeRecord& request, BridgeRecord& reply) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = bitmapOfFile(request.imagePathText());
    if (!bitmap)
        return false;
    const IString pixelPath = ktOS::makeTempFilename(IString(u"tmp"), u"KLV").string();
    if (pixelPath.isEmpty())
        return false;
    bool ok = false;
    BridgeImageInfo info;
    IString formatName;
    {
        const int height = int(bitmap->GetHeight());
        const int width = int(bitmap->GetWidth());
        // The client takes no larger image; the file would only be left over.
        const bool fits = width > 0 && height > 0 && width <= kBridgeMaxSide &&
                          height <= kBridgeMaxSide &&
                          int64_t(width) * int64_t(height) <= kBridgeMaxPixels;
        // PNG pixels are asked for with colours premultiplied by alpha, those of other formats
        // without.
        GUID raw;
        const bool png =
            bitmap->GetRawFormat(&raw) == Gdiplus::Ok && raw == Gdiplus::ImageFormatPNG;
        if (fits) {
            Locked locked(*bitmap, width, height, Gdiplus::ImageLockModeRead,
                          png ? PixelFormat32bppPARGB : PixelFormat32bppARGB);
            ktOS::PrivateFile file;
            if (locked.ok() && file.open(pixelPath, ktOS::PrivateFile::Mode::Write) ==
                                   ktOS::PrivateFile::Check::Accepted) {
                formatName = gdiplusFormatName(bitmap.get());
                info.setSize(int(locked.data().Width), int(locked.data().Height));
                info.setBytesPerPixel(4);
                info.setResolution(bitmap->GetHorizontalResolution(),
                                   bitmap->GetVerticalResolution());
                ok = writeRows(locked, file);
                // close() stands on the left so that it runs even after a failed write, and its
                // own failure also counts.
                ok = file.close() && ok;
            }
        }
    }
    // The block above has ended, so the lock is already released; it refers to the bitmap and must
    // go first.
    bitmap.reset();
    // If either text cannot be put into the reply, nobody would learn of the pixel file, so it is
    // removed as after a failed write.
    if (!ok || !reply.setPixelPath(pixelPath) || !reply.setFormatName(formatName)) {
        (void)ktOS::deleteFileAtPath(pixelPath);
        return false;
    }
    reply.info.width = info.width;
    reply.info.height = info.height;
    reply.info.bytesPerPixel = info.bytesPerPixel;
    reply.info.xResolution = info.xResolution;
    reply.info.yResolution = info.yResolution;
    return true;
}

// Reads from the pixel file the caller has already opened. The target is not touched until Save,
// so the failures before it leave an existing image as it was.
bool bridgeSaveToFile(const BridgeRecord& request, BridgeRecord& reply, ktOS::PrivateFile& pixels) {
    const GUID* format = formatOfName(request.formatNameText());
    // The name must be a known one and an encoder for it must be found.
    CLSID encoder;
    if (!format || !encoderClsidForFormat(*format, encoder))
        return false;
    const BridgeImageInfo& in = request.info;
    if (in.width <= 0 || in.height <= 0 || in.bytesPerPixel != 4)
        return false;
    // Checked before any bitmap exists: the file must hold the whole image.
    const size_t rowBytes = size_t(in.width) * 4;
    // The size must match exactly: an image of 100 x 50 needs 400 * 50 = 20000 bytes, and a longer
    // file is refused like a shorter one.
    if (!pixels.isOpen() || pixels.sizeWhenOpened() != int64_t(rowBytes) * in.height)
        return false;
    auto bitmap = std::unique_ptr<Gdiplus::Bitmap>(
        new (std::nothrow) Gdiplus::Bitmap(in.width, in.height, PixelFormat32bppARGB));
    // The GDI+ constructor reports failure through the status, so a non-null object alone proves
    // nothing.
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return false;
    {
        // The block ends the lock before Save: the written pixels reach the bitmap when it is
        // unlocked.
        Locked locked(*bitmap, in.width, in.height, Gdiplus::ImageLockModeWrite,
                      PixelFormat32bppARGB);
        if (!locked.ok())
            return false;
        // The first row in the file goes to the bottom of the image, matching the order in which
        // writeRows stores them.
        for (int i = 0; i < in.height; ++i)
            if (!pixels.read(locked.row(in.height - 1 - i), rowBytes))
                return false;
    }

    Gdiplus::EncoderParameters parameters;
    // The encoder parameter only points at this variable, so it must live until Save has returned.
    // Its type has to match the Long declared below.
    LONG quality = in.quality;
    if (in.qualityGiven) {
        parameters.Count = 1;
        parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
        parameters.Parameter[0].NumberOfValues = 1;
        parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
        parameters.Parameter[0].Value = &quality;
    }
    const double x = bridgeSaveResolution(in.resolutionUnit, in.xResolution);
    const double y = bridgeSaveResolution(in.resolutionUnit, in.yResolution);
    // Both must be usable; with only one of them the bitmap keeps the resolution it was created
    // with. A failure to set it does not stop the save.
    if (x > 0 && y > 0)
        (void)bitmap->SetResolution(float(x), float(y));
    const IString target = request.imagePathText();
    if (bitmap->Save(target.asWChar(), &encoder, in.qualityGiven ? &parameters : nullptr) !=
        Gdiplus::Ok)
        return false;
    reply.info.width = in.width;
    reply.info.height = in.height;
    reply.info.bytesPerPixel = in.bytesPerPixel;
    return true;
}

// Locks no pixels and makes no temporary file.
bool bridgeGetSize(const BridgeRecord& request, BridgeRecord& reply) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = bitmapOfFile(request.imagePathText());
    if (!bitmap)
        return false;
    const int width = int(bitmap->GetWidth());
    const int height = int(bitmap->GetHeight());
    // This also catches a file that did not decode, since its bitmap has size 0.
    if (width <= 0 || height <= 0)
        return false;
    reply.info.width = width;
    reply.info.height = height;
    // The raw pixels' 4 bytes, whatever depth the image file itself has.
    reply.info.bytesPerPixel = 4;
    reply.info.xResolution = bitmap->GetHorizontalResolution();
    reply.info.yResolution = bitmap->GetVerticalResolution();
    return true;
}
