/*
 * Turns an IFF picture into a document of one layer. read loads the file and calls readFromMemory,
 * which wraps the image that decode makes. decode walks the chunks with onPicture as the handler
 * of both picture types; onPicture fills a Decoder from the header, palette and mode chunks, has
 * decodeBody unpack the rows to RGBA, and stops the walk at the first picture. Each stage builds
 * its result in a local object and moves it out only on success, so a failure leaves the caller's
 * picture or document as it was.
 */
#include "Application/FileIO/ktIlbmPicture.h"

#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktFormatSupportPrivate.h"
#include "Application/FileIO/ktIffChunks.h"
#include "Application/FileIO/ktPackBitsPrivate.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace ktIlbmPicture {

namespace {

constexpr uint32_t kIlbm = iffId("ILBM");
constexpr uint32_t kPbm = iffId("PBM ");
constexpr uint32_t kBmhd = iffId("BMHD");
constexpr uint32_t kCmap = iffId("CMAP");
constexpr uint32_t kCamg = iffId("CAMG");
constexpr uint32_t kBody = iffId("BODY");

constexpr uint32_t kExtraHalfBrite = 0x80;
constexpr uint32_t kHoldAndModify = 0x800;

// readHeader refuses values above kMaskLasso, so it has to stay the largest.
enum Masking : uint8_t { kMaskNone = 0, kMaskPlane = 1, kMaskTransparentColor = 2, kMaskLasso = 3 };

struct Header {
    // Sizes are unsigned 16-bit values in the file; the wider signed type holds them up to 65535
    // without turning negative.
    int32_t width = 0, height = 0;
    int32_t planes = 0;
    uint8_t masking = 0;
    uint8_t compression = 0;
    uint16_t transparentColor = 0;
};

uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

/// Rows of the BODY, one plane row (or chunky row) at a time.
struct BodyReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool compressed;

    // Gives the next count unpacked bytes and moves on, so rows must be asked for in file order.
    // False means the data ran out or could not be unpacked.
    bool row(uint8_t* out, size_t count) {
        if (!compressed) {
            if (count > size - at)
                return false;
            std::memcpy(out, data + at, count);
            at += count;
            return true;
        }
        // A packed row has no stored length: the number of bytes used tells where the next row
        // begins, and zero is taken as failure.
        const size_t used = ktPackBits::decodeRow(data + at, size - at, out, count);
        at += used;
        return used != 0;
    }
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Decoder {
    Header h;
    std::vector<Rgb> palette;
    uint32_t modes = 0;
    bool pbm = false;

    // The plane range leaves 1 to 6 data bits beside the two control bits, which keeps the shifts
    // in decodeBody valid.
    bool ham() const { return !pbm && (modes & kHoldAndModify) && h.planes >= 3 && h.planes <= 8; }
    // When both mode bits are set on six planes, hold-and-modify wins.
    bool halfBrite() const { return !pbm && (modes & kExtraHalfBrite) && h.planes == 6 && !ham(); }

    // The palette itself comes first, then the half-bright copies, and any other index is black.
    // With 32 entries in half-brite mode, index 40 takes entry 8 at half strength: 200, 100, 51
    // becomes 100, 50, 25.
    Rgb colour(uint32_t index) const {
        if (index < palette.size())
            return palette[index];
        if (halfBrite() && index >= 32 && index < 64 && index - 32 < palette.size()) {
            const Rgb& c = palette[index - 32];
            return {uint8_t(c.r >> 1), uint8_t(c.g >> 1), uint8_t(c.b >> 1)};
        }
        return {};
    }
};

bool readHeader(const IffChunk& chunk, bool pbm, Header& h, ktString::CString& error) {
    if (chunk.size < 20) {
        error = "the picture header (BMHD) is cut short";
        return false;
    }
    const uint8_t* p = chunk.data;
    h.width = be16(p);
    h.height = be16(p + 2);
    h.planes = p[8];
    h.masking = p[9];
    h.compression = p[10];
    h.transparentColor = be16(p + 12);
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // Checked before any pixel memory is sized from these numbers.
    if (h.width == 0 || h.height == 0 || !limits.fits(h.width, h.height)) {
        error.format("a picture of %d x %d pixels is empty or larger than the largest allowed",
                     h.width, h.height);
        return false;
    }
    // The bounds matter later: at least one plane keeps the grey ramp's divisor above zero, and at
    // most 32 lets the bits of a pixel fit in one 32-bit value.
    const bool planesOk =
        pbm ? h.planes == 8 : (h.planes >= 1 && h.planes <= 8) || h.planes == 24 || h.planes == 32;
    if (!planesOk) {
        error.format("pictures of %d planes are not supported", h.planes);
        return false;
    }
    if (h.masking > kMaskLasso) {
        error.format("masking method %d is not known", h.masking);
        return false;
    }
    if (h.compression > 1) {
        error.format("compression method %d is not supported", h.compression);
        return false;
    }
    return true;
}

/// Decodes the BODY into straight red, green, blue, alpha rows, top first.
bool decodeBody(const Decoder& d, const IffChunk& body, std::vector<uint8_t>& rgba,
                ktString::CString& error) {
    const Header& h = d.h;
    const size_t width = size_t(h.width);
    BodyReader reader{body.data, body.size, 0, h.compression == 1};
    rgba.resize(width * size_t(h.height) * 4);

    // Plane rows are padded to 16-bit words and chunky rows to an even length: a width of 17 takes
    // 4 bytes per plane row, or 18 bytes per chunky row.
    const size_t planeBytes = ((width + 15) / 16) * 2;
    const size_t chunkyBytes = (width + 1) & ~size_t(1);
    std::vector<uint8_t> planeRow(std::max(planeBytes, chunkyBytes));
    std::vector<uint32_t> values(width);
    std::vector<uint8_t> opaque(width);
    // Meaningful only when ham() holds; with fewer planes it can be zero or negative and is not
    // used.
    const int32_t hambits = h.planes - 2;

    for (int32_t y = 0; y < h.height; ++y) {
        // Plane bits are ORed in, so the values must start at zero for each row. Pixels start
        // opaque and stay so unless a mask plane clears them.
        std::fill(values.begin(), values.end(), 0);
        std::fill(opaque.begin(), opaque.end(), 1);
        if (d.pbm) {
            if (!reader.row(planeRow.data(), chunkyBytes)) {
                error.format("row %d of the picture is damaged or missing", y);
                return false;
            }
            for (size_t x = 0; x < width; ++x)
                values[x] = planeRow[x];
        } else {
            // The mask is stored as one more plane after the picture planes of each row, so it
            // must be read even though it adds nothing to the colour.
            const int32_t planes = h.planes + (h.masking == kMaskPlane ? 1 : 0);
            for (int32_t p = 0; p < planes; ++p) {
                if (!reader.row(planeRow.data(), planeBytes)) {
                    error.format("row %d of the picture is damaged or missing", y);
                    return false;
                }
                for (size_t x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte
                    // 1.
                    const uint32_t bit = (planeRow[x >> 3] >> (7 - (x & 7))) & 1;
                    // The first plane holds the lowest bit of the value.
                    if (p < h.planes)
                        values[x] |= bit << p;
                    else
                        opaque[x] = uint8_t(bit);
                }
            }
        }

        uint8_t* out = rgba.data() + size_t(y) * width * 4;
        // Hold-and-modify starts each row afresh from palette colour 0, so no colour carries over
        // from the row above.
        Rgb previous = d.colour(0);
        for (size_t x = 0; x < width; ++x) {
            const uint32_t v = values[x];
            uint8_t* q = out + x * 4;
            uint8_t alpha = opaque[x] ? 255 : 0;
            // Direct colour: planes 0 to 7 are red, 8 to 15 green, 16 to 23 blue and, with 32
            // planes, 24 to 31 alpha. A cleared mask bit overrides that alpha.
            if (h.planes == 24 || h.planes == 32) {
                q[0] = uint8_t(v);
                q[1] = uint8_t(v >> 8);
                q[2] = uint8_t(v >> 16);
                if (h.planes == 32)
                    alpha = opaque[x] ? uint8_t(v >> 24) : 0;
            } else if (d.ham()) {
                // Hold and modify: the top two bits choose a palette colour
                // or which component of the colour to the left to modify.
                // The data bits replace the component's upper bits; its
                // lower bits stay those of the colour to the left.
                const uint32_t data = v & ((1u << hambits) - 1);
                // With six planes there are 4 data bits and a shift of 4. The value 0x2B splits
                // into control 2 and data 11, so a red of 0x35 becomes 0xB5.
                const uint32_t shift = uint32_t(8 - hambits);
                const auto modify = [&](uint8_t old) {
                    return uint8_t((data << shift) | (old & ((1u << shift) - 1)));
                };
                switch (v >> hambits) {
                case 0:
                    previous = d.colour(data);
                    break;
                case 1:
                    previous.b = modify(previous.b);
                    break;
                case 2:
                    previous.r = modify(previous.r);
                    break;
                default:
                    previous.g = modify(previous.g);
                    break;
                }
                q[0] = previous.r;
                q[1] = previous.g;
                q[2] = previous.b;
            } else {
                const Rgb c = d.colour(v);
                q[0] = c.r;
                q[1] = c.g;
                q[2] = c.b;
                // The index is compared, not the colour, so another palette entry of the same
                // colour stays opaque.
                if (h.masking == kMaskTransparentColor && v == h.transparentColor)
                    alpha = 0;
            }
            q[3] = alpha;
        }
    }
    return true;
}

struct Result {
    // Belongs to decode, which passes this struct through the walk as the context pointer.
    ktDocumentImage* picture;
    bool found = false;
};

IffVerdict onPicture(const IffForm& form, void* context, ktString::CString& error) {
    auto* result = static_cast<Result*>(context);
    Decoder d;
    d.pbm = form.type == kPbm;
    // Header, palette and modes may come from a PROP group around the form; the form's own chunks
    // take precedence.
    const IffChunk* bmhd = iffFindChunk(form, kBmhd);
    if (!bmhd) {
        error = "the picture has no header (BMHD)";
        return IffVerdict::Fail;
    }
    if (!readHeader(*bmhd, d.pbm, d.h, error))
        return IffVerdict::Fail;
    if (const IffChunk* cmap = iffFindChunk(form, kCmap)) {
        // An incomplete last entry is dropped, and 256 entries cover every index that eight planes
        // can give: 50 bytes make 16 colours.
        const uint32_t count = std::min<uint32_t>(cmap->size / 3, 256);
        d.palette.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            d.palette[i] = {cmap->data[i * 3], cmap->data[i * 3 + 1], cmap->data[i * 3 + 2]};
    } else if (d.h.planes <= 8) {
        // No palette: a grey ramp over the indices.
        const uint32_t count = 1u << d.h.planes;
        d.palette.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            // The ramp runs from black to white: with 4 planes, index 5 becomes 5 * 255 / 15 = 85.
            const uint8_t g = uint8_t(i * 255 / (count - 1));
            d.palette[i] = {g, g, g};
        }
    }
    // A missing or shorter CAMG leaves the modes at zero, so the indices are plain palette
    // indices.
    if (const IffChunk* camg = iffFindChunk(form, kCamg); camg && camg->size >= 4)
        d.modes = uint32_t(camg->data[0]) << 24 | uint32_t(camg->data[1]) << 16 |
                  uint32_t(camg->data[2]) << 8 | camg->data[3];
    // Only the form's own chunks are searched, so a BODY in a PROP group is not used; of several,
    // the last one counts.
    const IffChunk* body = nullptr;
    for (const IffChunk& chunk : form.chunks)
        if (chunk.id == kBody)
            body = &chunk;
    if (!body) {
        error = "the picture has no pixels (BODY)";
        return IffVerdict::Fail;
    }
    std::vector<uint8_t> rgba;
    if (!decodeBody(d, *body, rgba, error))
        return IffVerdict::Fail;
    ktDocumentImage& picture = *result->picture;
    if (!picture.allocate(d.h.width, d.h.height, 4, error))
        return IffVerdict::Fail;
    ktFilePixels::fromFileRows(rgba.data(), size_t(d.h.width) * 4, picture,
                               ktFilePixels::Alpha::Straight);
    // Set only once the pixels are in place. Stop then keeps a later picture in the file from
    // replacing this one.
    result->found = true;
    return IffVerdict::Stop;
}

// decode passes the number of entries as a literal 2, so the two must change together.
const IffFormHandlerEntry kHandlers[] = {
    {kIlbm, &onPicture},
    {kPbm, &onPicture},
};

/// The largest file that can hold a picture within the limits: 32 planes
/// uncompressed with a mask, and room for other chunks.
uint64_t fileLimit() {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // 32 planes take 4 bytes per pixel and a mask one bit more, so 5 bytes leave room; other
    // chunks get 16 MiB. For 1,000,000 pixels that makes 21,777,216 bytes. Widening first keeps
    // the product in 64 bits.
    return uint64_t(limits.maxPixels) * 5 + (uint64_t(1) << 24);
}

} // namespace

// Looks at four bytes only, so an IFF file without a picture passes too; decode is what reports
// that.
bool hasSignature(const ktString::IString& path) {
    uint8_t head[4];
    return ktFormatSupport::readHead(path.asUTF8(), head, 4) &&
           (std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "LIST", 4) == 0 ||
            std::memcmp(head, "CAT ", 4) == 0);
}

bool decode(const uint8_t* data, size_t size, ktDocumentImage& picture, ktString::CString& error) {
    // Must be cleared first, since the walk keeps a message that is already there and an old one
    // would hide the real reason.
    error = ktString::CString();
    ktDocumentImage out;
    Result result{&out};
    // The handler's vectors can run out of memory in the middle of the walk; catching that here
    // turns it into an ordinary failure with a message.
    try {
        if (!iffWalk(data, size, kHandlers, 2, &result, error))
            return false;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the picture";
        return false;
    }
    // A walk can succeed without meeting a picture form, so success alone does not mean there are
    // pixels.
    if (!result.found) {
        error = "the IFF file holds no ILBM or PBM picture";
        return false;
    }
    picture = std::move(out);
    return true;
}

bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error) {
    ktDocumentImage picture;
    if (!decode(data, size, picture, error))
        return false;
    ktLayeredDocument out;
    out.width = picture.width;
    out.height = picture.height;
    out.currentLayer = 0;
    out.info.width = out.width;
    out.info.height = out.height;
    out.info.layerCount = 1;
    // The composite is copied before the layer takes the picture by move; in the other order it
    // would be made from a moved-from image.
    out.composite = picture;
    out.layers.resize(1);
    out.layers[0].image = std::move(picture);
    document = std::move(out);
    return true;
}

bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error) {
    error = ktString::CString();
    std::vector<uint8_t> bytes;
    if (!ktFormatSupport::readWholeFile(path.asUTF8(), fileLimit(), bytes, error))
        return false;
    // Cancelling is looked at once, between loading and decoding.
    if (progress && progress->isCancelled()) {
        error = "cancelled";
        return false;
    }
    ktLayeredDocument out;
    if (!readFromMemory(bytes.data(), bytes.size(), out, error))
        return false;
    // Created only after decoding, because it needs the picture's size; the progress is finished
    // only for a picture that was read.
    ktFormatSupport::ProgressTracker tracker(progress, out.width, out.height, 1, 1);
    tracker.finish();
    document = std::move(out);
    return true;
}

} // namespace ktIlbmPicture
