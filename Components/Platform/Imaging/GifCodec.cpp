// GIF through giflib: the first image of the file drawn on its logical
// screen; encoding through our own quantiser with one transparent entry.
#include "Components/Platform/Imaging/ImagingPrivate.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <gif_lib.h>

namespace PlatImaging {

namespace {

// Runs giflib against memory in both directions, with a small state struct passed through UserData
// to the read or write callback. Decoding opens the file, lets readFirstImage walk the records
// until an image is drawn into `out`, and closes the handle whatever came of it. Encoding settles
// transparency first, since that decides how many colours quantise may use, then pads the palette
// to a power of two and writes screen, control block, image and rows in that order. Both callbacks
// signal trouble by returning fewer bytes than asked, which giflib turns into an error.
struct ReadSource {
    const uint8_t* data;
    size_t size;
    // Never passes `size`, because readFn adds at most what is left; `size - pos` therefore cannot
    // wrap.
    size_t pos;
};

int readFn(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<ReadSource*>(gif->UserData);
    size_t take = std::min<size_t>(size_t(n < 0 ? 0 : n), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, take);
    src->pos += take;
    return int(take);
}

struct WriteSink {
    std::vector<uint8_t>* out;
    // Lets encodeGif tell a full heap from other write errors, as the callback can only return a
    // count.
    bool failed;
};

int writeFn(GifFileType* gif, const GifByteType* data, int n) {
    auto* sink = static_cast<WriteSink*>(gif->UserData);
    // The exception is caught here because it must not unwind through giflib's C frames.
    try {
        sink->out->insert(sink->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        return 0;
    }
    return n;
}

Gdiplus::Status gifStatus(int error) {
    return error == D_GIF_ERR_NOT_ENOUGH_MEM || error == E_GIF_ERR_NOT_ENOUGH_MEM
               ? Gdiplus::OutOfMemory
               : Gdiplus::GenericError;
}

// Reads the first image into `out`, with the transparent index of the
// graphic control block that precedes it.
Gdiplus::Status readFirstImage(GifFileType* gif, Decoded& out) {
    // -1 matches no pixel, as indices are 0 to 255. Of several control blocks before the image,
    // the last one that parses wins.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return gifStatus(gif->Error);
        if (type == TERMINATE_RECORD_TYPE)
            return Gdiplus::GenericError; // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
                return gifStatus(gif->Error);
            // ext[0] is the length of the sub-block and its payload starts at ext + 1.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read up to the null that ends the extension, or the
            // next record type would be taken from the middle of it.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
                    return gifStatus(gif->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK)
            return gifStatus(gif->Error);
        const GifImageDesc& desc = gif->Image;
        // The image's own colour map takes precedence over the screen's.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || desc.Width <= 0 || desc.Height <= 0)
            return Gdiplus::GenericError;
        int64_t width = gif->SWidth, height = gif->SHeight;
        // Without a screen size the image's extent serves: Left 10 and Width 50 give a width of
        // 60.
        if (width <= 0 || height <= 0) {
            width = int64_t(desc.Left) + desc.Width;
            height = int64_t(desc.Top) + desc.Height;
        }
        // Bounds the image apart from the screen, since a small screen may hold a huge image whose
        // rows must all be decoded. allocatePixels then bounds the screen.
        if (uint64_t(desc.Width) * uint64_t(desc.Height) > pixelByteLimit())
            return Gdiplus::OutOfMemory;
        Gdiplus::Status status = allocatePixels(out, width, height);
        if (status != Gdiplus::Ok)
            return status;
        std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[size_t(desc.Width)]);
        if (!line)
            return Gdiplus::OutOfMemory;
        // Outside the image the screen is transparent.
        std::memset(out.pixels.get(), 0, size_t(out.width) * size_t(out.height) * 4);
        bool covers =
            desc.Left == 0 && desc.Top == 0 && desc.Width >= out.width && desc.Height >= out.height;
        // An image that leaves part of the screen bare also counts as having alpha: 10 x 10 on a
        // 20 x 20 screen leaves cleared pixels around it.
        out.hasAlpha = transparent >= 0 || !covers;

        // Interlaced images send rows 0, 8, ..., then 4, 12, ..., 2, 6, ...,
        // then the odd rows.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        // With 10 interlaced rows the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so
        // each row is visited once.
        for (int pass = 0; pass < passes; ++pass) {
            int first = desc.Interlace ? start[pass] : 0, by = desc.Interlace ? step[pass] : 1;
            for (int row = first; row < desc.Height; row += by) {
                if (DGifGetLine(gif, line.get(), desc.Width) != GIF_OK)
                    return gifStatus(gif->Error);
                int64_t y = int64_t(desc.Top) + row;
                // Tested only after the row was read: rows come in stream order, and one below the
                // screen still has to be consumed to reach the next.
                if (y >= out.height)
                    continue;
                uint8_t* d = out.pixels.get() + size_t(y) * size_t(out.width) * 4;
                for (int x = 0; x < desc.Width; ++x) {
                    int64_t sx = int64_t(desc.Left) + x;
                    if (sx >= out.width)
                        break;
                    int index = line[size_t(x)];
                    uint8_t* p = d + size_t(sx) * 4;
                    // Tested before the map size, so a transparent index past the end of the map
                    // stays transparent instead of turning black.
                    if (index == transparent) {
                        p[0] = p[1] = p[2] = p[3] = 0;
                    } else if (index < map->ColorCount) {
                        const GifColorType& c = map->Colors[index];
                        p[0] = c.Blue;
                        p[1] = c.Green;
                        p[2] = c.Red;
                        p[3] = 255;
                    } else {
                        p[0] = p[1] = p[2] = 0; // an index past the map reads black
                        p[3] = 255;
                    }
                }
            }
        }
        return Gdiplus::Ok;
    }
}

} // namespace

Gdiplus::Status decodeGif(const uint8_t* data, size_t size, Decoded& out) {
    ReadSource src{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, readFn, &error);
    if (!gif)
        return gifStatus(error);
    Gdiplus::Status status = readFirstImage(gif, out);
    // Closed before the status is looked at, so the handle is released on failure too. `src` has
    // to live until here.
    DGifCloseFile(gif, &error);
    if (status != Gdiplus::Ok)
        return status;
    out.format = PixelFormat8bppIndexed;
    return Gdiplus::Ok; // the format keeps no resolution: the default applies
}

Gdiplus::Status encodeGif(const EncodeInput& in, std::vector<uint8_t>& out) {
    out.clear();
    if (in.width > 0xFFFF || in.height > 0xFFFF)
        return Gdiplus::InvalidParameter; // screen sizes are 16-bit
    const size_t n = size_t(in.width) * size_t(in.height);
    bool anyTransparent = false;
    if (in.hasAlpha)
        for (size_t i = 0; i < n && !anyTransparent; ++i)
            anyTransparent = in.bgra[i * 4 + 3] < 128;

    Quantised q;
    // One of the 256 possible indices is held back for transparency.
    const int maxColors = anyTransparent ? 255 : 256;
    // The transparent index is not known until the palette size is, so 0 stands in and the loop
    // below overwrites it.
    if (!quantise(in.bgra, n, maxColors, 0, q))
        return Gdiplus::OutOfMemory;
    int colors = int(q.palette.size() / 3);
    int transparent = -1;
    if (anyTransparent) {
        // For a wholly transparent image the palette is empty, so this is index 0 and `colors`
        // ends as 1.
        transparent = colors; // one more entry after the colours
        for (size_t i = 0; i < n; ++i)
            if (in.bgra[i * 4 + 3] < 128)
                q.indices[i] = uint8_t(transparent);
        ++colors;
    }
    // giflib makes colour maps only in powers of two: 5 colours need 3 bits and 8 entries, and a
    // single colour still gets 1 bit and 2 entries.
    int bits = 1;
    while ((1 << bits) < colors)
        ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (!map)
        return Gdiplus::OutOfMemory;
    // The transparent entry and the padding after the palette go out as black.
    std::memset(map->Colors, 0, sizeof(GifColorType) * size_t(1 << bits));
    for (size_t i = 0; i < q.palette.size() / 3; ++i) {
        map->Colors[i].Red = q.palette[i * 3];
        map->Colors[i].Green = q.palette[i * 3 + 1];
        map->Colors[i].Blue = q.palette[i * 3 + 2];
    }

    WriteSink sink{&out, false};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, writeFn, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return gifStatus(error);
    }
    // Selects GIF89a, which the control block needs; it must come before the screen descriptor,
    // which writes the header.
    EGifSetGifVersion(gif, true);
    // giflib copies the map, so ours is still to be freed below.
    bool ok = EGifPutScreenDesc(gif, in.width, in.height, bits, 0, map) == GIF_OK;
    // A control block applies to the image that follows it, so it is written before the image
    // descriptor.
    if (ok && transparent >= 0) {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        size_t len = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, in.width, in.height, false, nullptr) == GIF_OK;
    for (int32_t y = 0; ok && y < in.height; ++y)
        ok = EGifPutLine(gif, q.indices.data() + size_t(y) * size_t(in.width), in.width) == GIF_OK;
    int closeError = 0;
    // Closing writes the trailer, so its result counts as well; it also frees the handle and
    // therefore runs after a failed step too.
    bool closed = EGifCloseFile(gif, &closeError) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok || !closed) {
        out.clear();
        return sink.failed ? Gdiplus::OutOfMemory : Gdiplus::GenericError;
    }
    return Gdiplus::Ok;
}

} // namespace PlatImaging
