/*
 * Converts between in-memory pixel buffers and PNG or GIF files held in byte vectors, touching no
 * disk. The PNG pair uses libpng's simplified API, which works on memory directly. The GIF pair
 * goes through giflib's callbacks, with UserData carrying the output vector when encoding and a
 * read cursor when decoding. Encoders report failure as an empty vector, decoders as false, also
 * when the file's size is not the one the caller expects.
 */
#include "bench/imagedecode/ReferenceDecoders.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>

namespace ReferenceDecoders {

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& bgra, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed, so the image is compressed twice:
    // once to measure, once to write.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, bgra.data(), 0, nullptr))
        return {};
    // The second call sets size to the bytes really written, so the vector ends where the file
    // does.
    file.resize(size);
    return file;
}

namespace {

int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

struct Reading {
    const std::vector<uint8_t>* file;
    size_t at;
};

// The cursor never passes the end of the file, so the subtraction can't wrap. At the end it
// returns fewer bytes than asked, which giflib takes as a read error.
int readBytes(GifFileType* gif, GifByteType* bytes, int count) {
    auto* r = static_cast<Reading*>(gif->UserData);
    const size_t left = r->file->size() - r->at;
    const size_t n = size_t(count) < left ? size_t(count) : left;
    std::memcpy(bytes, r->file->data() + r->at, n);
    r->at += n;
    return int(n);
}

} // namespace

std::vector<uint8_t> encodeGif(const std::vector<uint8_t>& indices, int width, int height,
                               const std::vector<uint8_t>& rgbPalette) {
    std::vector<uint8_t> file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, appendBytes, &error);
    if (!gif)
        return {};
    // rgbPalette must hold at least 768 bytes, since all 256 entries are read whatever the indices
    // use.
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {rgbPalette[size_t(3 * i)], rgbPalette[size_t(3 * i + 1)],
                      rgbPalette[size_t(3 * i + 2)]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + size_t(y) * width),
                         width) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed on success and failure alike.
    GifFreeMapObject(map);
    // The close comes first in the test so that it runs even after a failed line; it also writes
    // the GIF trailer.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return file;
}

bool decodePng(const std::vector<uint8_t>& file, int width, int height, uint8_t* out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // Set after the header is read, because that call fills format with the file's own.
    image.format = PNG_FORMAT_BGRA;
    if (int(image.width) != width || int(image.height) != height) {
        png_image_free(&image);
        return false;
    }
    return png_image_finish_read(&image, nullptr, out, 0, nullptr) != 0;
}

bool decodeGif(const std::vector<uint8_t>& file, int width, int height, uint8_t* out) {
    Reading reading{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reading, readBytes, &error);
    if (!gif)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth == width &&
              gif->SHeight == height;
    if (ok) {
        const SavedImage& first = gif->SavedImages[0];
        const ColorMapObject* map =
            first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : gif->SColorMap;
        ok = map && first.ImageDesc.Width == width && first.ImageDesc.Height == height;
        if (ok) {
            // Red 0x12, green 0x34, blue 0x56 become 0xff123456, which lies in little-endian
            // memory as 56 34 12 ff. Indices past the colour map give 0.
            uint32_t table[256] = {};
            for (int i = 0; i < map->ColorCount && i < 256; ++i)
                table[i] = 0xff000000u | uint32_t(map->Colors[i].Red) << 16 |
                           uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
            auto* pixels = reinterpret_cast<uint32_t*>(out);
            const size_t count = size_t(width) * size_t(height);
            for (size_t i = 0; i < count; ++i)
                pixels[i] = table[first.RasterBits[i]];
        }
    }
    // Closing frees the saved images and maps, so it must follow the pixel loop.
    DGifCloseFile(gif, &error);
    return ok;
}

} // namespace ReferenceDecoders
