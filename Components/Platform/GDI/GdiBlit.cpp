/*
 * Moves pixels between device contexts, memory bitmaps and DIBs in software, and also paints
 * gradients, composes a screen snapshot and updates layered windows. A drawing call resolves its
 * destination to a Target and its pixels to a Source, maps source positions to destination
 * positions, writes inside the clip rectangles and then reports the changed rectangle through
 * touched. The blit, stretch and DIB entry points meet in copy, which picks a row copy, a direct
 * nearest stretch or a buffered path; AlphaBlend has its own loop. Clip rectangles and touched use
 * coordinates with the target's origin added, while the public calls take them without it. A
 * Source borrows its memory, so the bitmap or DIB behind it has to outlive the copy.
 */
#include "Components/Platform/GDI/GdiPrivate.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace PlatGdi;

namespace {

/// A source of pixels in its own (device or image) coordinates.
struct Source {
    // Points at the top row. When it is null, pixels are decoded one at a time from the DIB fields
    // below.
    const uint32_t* first = nullptr; ///< 32-bit rows
    // Distance between rows in pixels, not bytes; negative when rows are stored bottom-up.
    ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    // Added to the caller's coordinates to reach a column and row of the stored image.
    POINT origin{};
    // A DIB of another depth.
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* colors = nullptr;
    const DWORD* masks = nullptr;
    const unsigned char* bytes = nullptr;
    // Distance between rows in bytes, negative for a bottom-up DIB because bytes points at the top
    // row.
    ptrdiff_t byteStep = 0;
    // Takes coordinates before the origin is added, as at() does, so the same pair can be tested
    // and then read.
    bool inside(int x, int y) const {
        x += origin.x;
        y += origin.y;
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    // Does no bounds check: callers test inside() or clip the range first.
    uint32_t at(int x, int y) const {
        x += origin.x;
        y += origin.y;
        if (first)
            return first[step * y + x];
        return readPixel(*header, colors, masks, bytes + byteStep * y, x);
    }
};

// Fills the source from a context that can be drawn on, or else from the bitmap selected into a
// memory context, whose pixels then go through readPixel. Returns false when neither gives pixels.
bool sourceOf(HDC dc, Source* s) {
    Target t;
    if (targetOf(dc, &t)) {
        s->first = t.first;
        s->step = t.step;
        s->width = t.width;
        s->height = t.height;
        s->origin = t.origin;
        return true;
    }
    if (dc && dc->kind == HDC__::Kind::Memory) {
        // The lock covers the lookup and the reading of the bitmap's fields. The pointers stored
        // in the source are used after it is released, so the bitmap must stay alive until the
        // copy ends.
        std::lock_guard lock(objectsMutex());
        Bitmap* b = findAs<Bitmap>(stateOf(dc).current.bitmap, Type::Bitmap);
        if (!b)
            return false;
        s->header = &b->header;
        s->colors = b->colors.data();
        s->masks = b->masks;
        // Row 0 is the top row of the image, so a bottom-up bitmap is walked with a negative byte
        // step.
        s->bytes = b->row(0);
        s->byteStep =
            b->topDown() ? static_cast<ptrdiff_t>(b->stride) : -static_cast<ptrdiff_t>(b->stride);
        s->width = b->width();
        s->height = b->height();
        return true;
    }
    return false;
}

// Writes one destination pixel (device coordinates), clipped.
inline void put(const Target& t, int x, int y, uint32_t pixel) {
    // A span one pixel wide lets fillSpan do the clipping. Callers pass coordinates without the
    // target's origin.
    fillSpan(t, y, x, x + 1, pixel);
}

// The source index of destination step k of an extent mapped onto another
// (signs give the direction; nearest source pixel of the destination
// centre).
inline int mapNearest(int k, int destExtent, int sourceStart, int sourceExtent) {
    // Neither extent may be zero, since the destination extent is a divisor; callers turn away
    // empty rectangles first.
    int n = std::abs(destExtent), m = std::abs(sourceExtent);
    // Taking the centre of the step keeps the index in 0..m-1. Shrinking 4 pixels to 2 gives
    // (1*4)/4 = 1 and (3*4)/4 = 3; enlarging 2 to 4 gives 0, 0, 1, 1.
    int i = static_cast<int>((static_cast<int64_t>(2 * k + 1) * m) / (2 * n));
    // A negative extent runs leftwards from the pixel before the start: start 10 with extent -4
    // visits 9, 8, 7, 6.
    return sourceExtent > 0 ? sourceStart + i : sourceStart - 1 - i;
}

// mul255 of every channel of a pixel by k (0..255).
inline uint32_t mulPairs(uint32_t pixel, uint32_t k) {
    // Two channels share one word, each in a 16-bit lane. The largest lane value is 255 * 255 +
    // 128 = 65153, so nothing carries into the neighbour.
    uint32_t rb = (pixel & 0x00FF00FFu) * k + 0x00800080u;
    // Adding the high byte back before the shift turns a division by 256 into a rounded division
    // by 255: 200 * 128 + 128 = 25728, plus 100 is 25828, and the shift gives 100.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((pixel >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    // Alpha and green are already in the upper byte of their lanes, where they belong in the
    // pixel, so the mask alone finishes them.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied source pixels over a row at full constant alpha: every
// channel min(s + mul255(d, 255 - sa), 255). That is what AlphaBlend's
// pixel steps give for any source pixel at constant 255 (an opaque one is
// copied, an empty one leaves the row, a colour above its alpha saturates),
// here four pixels at a time.
void blendRowOver(uint32_t* row, const uint32_t* from, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    // d * k / 255 rounded as mul255, for the 16-bit lanes of four channels.
    const auto scaled = [&](__m128i d, __m128i s) {
        // Copies each pixel's alpha, the fourth lane of its half, over all four of its lanes, so
        // that one multiply scales the whole pixel.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                                  _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha)), half);
        // (t + (t >> 8)) >> 8 is (t * 257) >> 16 for every 16-bit t.
        return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        // Bytes are widened to 16 bits because a product of two channels can reach 65025. Each
        // half holds two pixels.
        const __m128i low = scaled(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
        const __m128i high = scaled(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
        // The saturating add supplies the upper limit of 255, which matters when a colour is
        // larger than its alpha allows.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_adds_epu8(s, _mm_packus_epi16(low, high)));
    }
#endif
    // Takes the last one to three pixels of a row, or the whole row when SSE2 is not compiled in,
    // with the same rounding as the vector loop.
    for (; i < count; ++i) {
        const uint32_t sp = from[i];
        const uint32_t m = mulPairs(row[i], 255 - (sp >> 24));
        uint32_t out = 0;
        // Channels are added separately so that an overflow is clamped instead of carrying: source
        // 200 with alpha 128 over 255 gives 200 + 127 = 327, stored as 255.
        for (int k = 0; k < 4; ++k)
            out |= std::min<uint32_t>(((sp >> (8 * k)) & 0xFF) + ((m >> (8 * k)) & 0xFF), 255)
                   << (8 * k);
        row[i] = out;
    }
}

// The destination counterpart of mapNearest's direction rule: start 10 with extent -3 writes 9, 8,
// 7, which is the rectangle from 7 to 10.
inline int destAt(int k, int start, int extent) {
    return extent > 0 ? start + k : start - 1 - k;
}

// Averages the half-open box x0..x1, y0..y1, channel by channel.
uint32_t average(const Source& s, int x0, int x1, int y0, int y1) {
    uint32_t sum[4] = {};
    uint32_t count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Pixels beyond the source's edge are left out of the count as well as the sum, so
            // they do not darken the border.
            if (!s.inside(x, y))
                continue;
            uint32_t p = s.at(x, y);
            for (int c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xFF;
            ++count;
        }
    // A box wholly outside the source yields 0, which also avoids dividing by zero.
    if (!count)
        return 0;
    uint32_t out = 0;
    // Half the count is added to round to nearest: 10 and 13 give (23 + 1) / 2 = 12.
    for (int c = 0; c < 4; ++c)
        out |= ((sum[c] + count / 2) / count) << (8 * c);
    return out;
}

// An unscaled copy of 32-bit rows, clipped; rows run in the order that is
// safe when source and destination share pixels.
bool copyRows(const Target& t, int x, int y, int w, int h, const Source& s, int sx, int sy) {
    // An equal first pointer marks shared pixels. Moving rows 0..9 down to 5..14 from the top
    // would overwrite row 5 before it was read, so that case starts at the last row.
    bool downward = !(t.first == s.first && y + t.origin.y > sy + s.origin.y);
    for (int k = 0; k < h; ++k) {
        int j = downward ? k : h - 1 - k;
        int srcY = sy + j + s.origin.y, dstY = y + j + t.origin.y;
        if (srcY < 0 || srcY >= s.height)
            continue;
        for (const RECT& c : t.clip) {
            if (dstY < c.top || dstY >= c.bottom)
                continue;
            // The left edge is the furthest right of the rectangle, the clip and the place where
            // source column 0 lands. With the destination at 10 and the source starting at -3,
            // copying begins at 13.
            int a = std::max<int>(
                {x + t.origin.x, static_cast<int>(c.left), x + t.origin.x - (sx + s.origin.x)});
            // The right edge is likewise limited by the source's last column: destination 10,
            // source start 5 and source width 8 end the copy at 13.
            int b = std::min<int>({x + w + t.origin.x, static_cast<int>(c.right),
                                   x + t.origin.x + (s.width - (sx + s.origin.x))});
            if (a >= b)
                continue;
            // Back from the clipped destination column to the stored source column; the limits
            // above keep it within the row.
            int from = a - (x + t.origin.x) + sx + s.origin.x;
            // The row order protects whole rows, but a sideways shift within one row still
            // overlaps, hence memmove and not memcpy.
            std::memmove(t.at(a, dstY), s.first + s.step * srcY + from,
                         static_cast<size_t>(b - a) * 4);
        }
    }
    // Reports the full rectangle, including parts that clipping or the source's edge left
    // unpainted.
    touched(t, RECT{x + t.origin.x, y + t.origin.y, x + w + t.origin.x, y + h + t.origin.y});
    return true;
}

// A stretch to the nearest source pixel of 32-bit rows (positive extents,
// distinct pixels).
bool stretchNearest(const Target& t, int x, int y, int w, int h, const Source& s, int sx, int sy,
                    int sw, int sh) {
    // The column mapping is the same for every row, so its divisions are done once. The entries
    // already include the source's origin.
    std::vector<int> columns(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i)
        columns[static_cast<size_t>(i)] = mapNearest(i, w, sx, sw) + s.origin.x;
    for (int j = 0; j < h; ++j) {
        // Rows and columns that map outside the source are skipped and leave the destination as it
        // was.
        int srcY = mapNearest(j, h, sy, sh) + s.origin.y, dstY = y + j + t.origin.y;
        if (srcY < 0 || srcY >= s.height)
            continue;
        const uint32_t* src = s.first + s.step * srcY;
        for (const RECT& c : t.clip) {
            if (dstY < c.top || dstY >= c.bottom)
                continue;
            int a = std::max<int>(x + t.origin.x, c.left);
            int b = std::min<int>(x + w + t.origin.x, c.right);
            // Points at column 0 of the row, so that dx can index it directly in the same
            // coordinates as the clip.
            uint32_t* dst = t.at(0, dstY);
            for (int dx = a; dx < b; ++dx) {
                int col = columns[static_cast<size_t>(dx - x - t.origin.x)];
                if (col >= 0 && col < s.width)
                    dst[dx] = src[col];
            }
        }
    }
    touched(t, RECT{x + t.origin.x, y + t.origin.y, x + w + t.origin.x, y + h + t.origin.y});
    return true;
}

// The general copy: destination rectangle (x, y, w, h) from the source
// rectangle, stretched, mirrored by signs, nearest or averaged.
bool copy(const Target& t, int x, int y, int w, int h, const Source& s, int sx, int sy, int sw,
          int sh, bool halftone) {
    // An empty rectangle is a failure here, and it would divide by zero further down.
    if (!w || !h || !sw || !sh)
        return false;
    int aw = std::abs(w), ah = std::abs(h);
    // Signs are ignored, so a mirrored copy of equal size counts as exact and is not averaged even
    // in halftone mode.
    bool exact = std::abs(sw) == aw && std::abs(sh) == ah;
    // Row copies order their reads and writes themselves, so shared pixels are allowed on this
    // path.
    if (exact && w > 0 && h > 0 && sw > 0 && sh > 0 && s.first)
        return copyRows(t, x, y, w, h, s, sx, sy);
    // This path reads while it writes, so shared pixels must not come here. Halftone, mirrored and
    // decoded sources also go on to the buffer.
    if (!halftone && w > 0 && h > 0 && sw > 0 && sh > 0 && s.first && t.first != s.first)
        return stretchNearest(t, x, y, w, h, s, sx, sy, sw, sh);
    // Read everything first: source and destination may be the same pixels.
    std::vector<uint32_t> buffer(static_cast<size_t>(aw) * ah);
    // Marks the destination pixels that found a source pixel; the others keep their old content.
    // Averaged pixels are marked even when their box lay outside the source, and then 0 is
    // written.
    std::vector<uint8_t> valid(static_cast<size_t>(aw) * ah);
    for (int j = 0; j < ah; ++j) {
        for (int i = 0; i < aw; ++i) {
            size_t at = static_cast<size_t>(j) * aw + i;
            if (halftone && !exact) {
                // Each destination pixel covers a fractional range of the source, widened to whole
                // pixels. Shrinking 5 columns to 2 gives 0..2.5 and 2.5..5, hence boxes 0..3 and
                // 2..5; column 2 counts fully in both.
                double ax = double(i) * std::abs(sw) / aw, bx = double(i + 1) * std::abs(sw) / aw;
                double ay = double(j) * std::abs(sh) / ah, by = double(j + 1) * std::abs(sh) / ah;
                int x0 = static_cast<int>(std::floor(ax)),
                    x1 = std::max(x0 + 1, static_cast<int>(std::ceil(bx)));
                int y0 = static_cast<int>(std::floor(ay)),
                    y1 = std::max(y0 + 1, static_cast<int>(std::ceil(by)));
                // For a negative extent the box is measured back from the start: start 10 with
                // steps 0..2 covers columns 8 and 9.
                int ox = sw > 0 ? sx + x0 : sx - x1, oy = sh > 0 ? sy + y0 : sy - y1;
                buffer[at] = average(s, ox, ox + (x1 - x0), oy, oy + (y1 - y0));
                valid[at] = 1;
                continue;
            }
            int px = mapNearest(i, w, sx, sw), py = mapNearest(j, h, sy, sh);
            if (s.inside(px, py)) {
                buffer[at] = s.at(px, py);
                valid[at] = 1;
            }
        }
    }
    for (int j = 0; j < ah; ++j)
        for (int i = 0; i < aw; ++i) {
            size_t at = static_cast<size_t>(j) * aw + i;
            if (valid[at])
                put(t, destAt(i, x, w), destAt(j, y, h), buffer[at]);
        }
    // A negative extent puts the far edge first, so the corners are ordered before the rectangle
    // is reported.
    RECT r{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    touched(t, platRectOffset(r, t.origin.x, t.origin.y));
    return true;
}

// Handles the operations that need no source. The caller admits three codes, so the last branch is
// PATCOPY with the context's current brush.
bool patternOnly(HDC dst, int x, int y, int w, int h, DWORD rop) {
    Target t;
    if (!targetOf(dst, &t))
        return false;
    RECT r{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    if (rop == BLACKNESS)
        fillWithBrush(t, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    else if (rop == WHITENESS)
        fillWithBrush(t, r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    else
        fillWithBrush(t, r, static_cast<HBRUSH>(stateOf(dst).current.brush));
    return true;
}

// A DIB given as header and bits, as a source in image coordinates (top
// row 0).
bool dibSource(const BITMAPINFO* info, const void* bits, UINT usage, Source* s,
               std::vector<uint32_t>* converted) {
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is rejected before std::abs, because its magnitude does not fit in an int. The
    // size limits also bound the stride and row arithmetic below.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biWidth > 65535 || std::abs(h.biHeight) > 65535 || h.biPlanes != 1)
        return false;
    WORD bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32)
        return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bc == 16 || bc == 32)))
        return false;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    size_t stride = ((size_t(h.biWidth) * bc + 31) / 32) * 4;
    int height = std::abs(h.biHeight);
    // The data after the header starts at its declared size, not at the size of the struct, so
    // longer header versions work too.
    const auto* table = reinterpret_cast<const unsigned char*>(info) + h.biSize;
    static thread_local DWORD masks[3];
    // A header of at least 52 bytes holds the masks inside itself at offset 40; a shorter one is
    // followed by them.
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks,
                    h.biSize >= 52 ? reinterpret_cast<const unsigned char*>(info) + 40 : table,
                    sizeof masks);
    else if (bc == 16) {
        // Uncompressed 16-bit pixels have five bits for each colour and leave the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    s->header = &h;
    s->colors = reinterpret_cast<const RGBQUAD*>(table);
    s->masks = masks;
    const auto* base = static_cast<const unsigned char*>(bits);
    bool topDown = h.biHeight < 0;
    // The top row of a bottom-up DIB is last in memory. With 3 rows of 16 bytes it starts at
    // offset 32, and a step of -16 reaches the bottom row at offset 0.
    s->bytes = topDown ? base : base + stride * static_cast<size_t>(height - 1);
    s->byteStep = topDown ? static_cast<ptrdiff_t>(stride) : -static_cast<ptrdiff_t>(stride);
    s->width = h.biWidth;
    s->height = height;
    // Plain 32-bit pixels need no decoding, and setting first opens the fast paths in copy. Pixels
    // with bit masks stay with readPixel, because their channels may be laid out differently.
    if (bc == 32 && h.biCompression == BI_RGB) {
        s->first = reinterpret_cast<const uint32_t*>(s->bytes);
        s->step = s->byteStep / 4;
    }
    (void)converted;
    return true;
}

} // namespace

// Passes equal extents for source and destination, so copy treats it as exact. With negative
// extents both sides run backwards and the picture is not mirrored.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    // The flag is dropped so that the comparisons below see the bare operation code.
    rop &= ~CAPTUREBLT;
    if (!validDc(dst))
        return FALSE;
    // Decided before the source context is checked, so these operations accept a null source.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
        return patternOnly(dst, x, y, width, height, rop) ? TRUE : FALSE;
    if (rop != SRCCOPY || !validDc(src))
        return FALSE;
    Target t;
    Source s;
    if (!targetOf(dst, &t) || !sourceOf(src, &s))
        return FALSE;
    return copy(t, x, y, width, height, s, sx, sy, width, height, false) ? TRUE : FALSE;
}

// Extents of opposite sign mirror the picture. The stretch mode is taken from the destination
// context, and HALFTONE selects averaging.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop) {
    rop &= ~CAPTUREBLT;
    if (!validDc(dst) || !validDc(src) || rop != SRCCOPY)
        return FALSE;
    Target t;
    Source s;
    if (!targetOf(dst, &t) || !sourceOf(src, &s))
        return FALSE;
    bool halftone = stateOf(dst).current.stretchMode == HALFTONE;
    return copy(t, x, y, width, height, s, sx, sy, sourceWidth, sourceHeight, halftone) ? TRUE
                                                                                        : FALSE;
}

// Returns the number of source rows, or 0 on failure. Rows of a bottom-up DIB are turned into rows
// from the top before copying: in an image of height 100, sy 10 with 20 rows starts at row 70.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
    // Printer contexts are handed over before any other check, since they need no pixel target
    // here.
    if (platIsPrinterDc(dc))
        return platPrinterStretchDIBits(dc, x, y, width, height, sx, sy, sourceWidth, sourceHeight,
                                        bits, info, usage, rop);
    Target t;
    Source s;
    std::vector<uint32_t> converted;
    if (!validDc(dc) || (rop & ~CAPTUREBLT) != SRCCOPY || !targetOf(dc, &t) ||
        !dibSource(info, bits, usage, &s, &converted))
        return 0;
    // DIB coordinates of a bottom-up DIB count rows from the bottom: the
    // source rectangle's top row is height - sy - sourceHeight from the top.
    int top = info->bmiHeader.biHeight > 0 ? s.height - sy - sourceHeight : sy;
    bool halftone = stateOf(dc).current.stretchMode == HALFTONE;
    if (!copy(t, x, y, width, height, s, sx, top, sourceWidth, sourceHeight, halftone))
        return 0;
    return std::abs(sourceHeight);
}

// Draws without scaling by passing the same extents to StretchDIBits twice.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    // The image must arrive complete in one call. Bands that start at a later scan line, or that
    // hold fewer lines than the image, return 0.
    if (!info || startScan != 0 ||
        scanLines < static_cast<UINT>(std::abs(info->bmiHeader.biHeight)))
        return 0;
    int copied = StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), sx, sy,
                               static_cast<int>(width), static_cast<int>(height), bits, info, usage,
                               SRCCOPY);
    // The result counts the scan lines supplied, not the rows drawn.
    return copied ? static_cast<int>(scanLines) : 0;
}

// Blends source over destination, treating per-pixel colours as already multiplied by their alpha.
// Unlike copy, it refuses negative extents, so it does not mirror.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
    if (!validDc(dst) || !validDc(src) || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 ||
        sourceWidth < 0 || sourceHeight < 0)
        return FALSE;
    Target t;
    Source s;
    if (!targetOf(dst, &t) || !sourceOf(src, &s))
        return FALSE;
    // An empty rectangle succeeds without drawing, and leaving here keeps zero divisors out of
    // mapNearest.
    if (!width || !height || !sourceWidth || !sourceHeight)
        return TRUE;
    const uint32_t c = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // These columns do not include the source's origin, unlike those in stretchNearest; it is
    // added where they are used.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i)
        columns[static_cast<size_t>(i)] = mapNearest(i, width, sx, sourceWidth);
    for (const RECT& clip : t.clip) {
        int a = std::max<int>(x + t.origin.x, clip.left);
        int b = std::min<int>(x + width + t.origin.x, clip.right);
        int top = std::max<int>(y + t.origin.y, clip.top);
        int bottom = std::min<int>(y + height + t.origin.y, clip.bottom);
        for (int ty = top; ty < bottom; ++ty) {
            int py = mapNearest(ty - t.origin.y - y, height, sy, sourceHeight);
            uint32_t* row = t.at(0, ty);
            // Unscaled 32-bit rows are read in place.
            const uint32_t* direct = nullptr;
            // Only the width has to be unscaled, because each destination row picks its own source
            // row. The pointer stands for column 0 before the origin, so columns still need their
            // range check.
            if (s.first && width == sourceWidth && py + s.origin.y >= 0 &&
                py + s.origin.y < s.height)
                direct = s.first + s.step * (py + s.origin.y) + s.origin.x;
            // Per-pixel alpha at constant 255 over an unscaled row: the
            // columns whose source lies in its row go through the span
            // blend, unless the source's pixels overlap the row's others.
            int spanFrom = a, spanTo = a;
            if (direct && perPixel && c == 255) {
                const int shift = sx - t.origin.x - x; // px = tx + shift
                // Solves 0 <= px + origin < width for tx, which gives the part of the row where
                // every source pixel exists.
                spanFrom = std::max(a, -s.origin.x - shift);
                spanTo = std::min(b, s.width - s.origin.x - shift);
                if (spanFrom < spanTo) {
                    const uint32_t* from = direct + spanFrom + shift;
                    uint32_t* to = row + spanFrom;
                    const int n = spanTo - spanFrom;
                    // Identical or disjoint ranges can be blended four at a time. Any other
                    // overlap empties the span and leaves the row to the loop below.
                    if (from == to || from + n <= to || to + n <= from)
                        blendRowOver(to, from, n);
                    else
                        spanFrom = spanTo = a;
                } else {
                    spanFrom = spanTo = a;
                }
            }
            for (int tx = a; tx < b; ++tx) {
                // Jumps over the part already blended; the loop's increment then lands on spanTo.
                // Blending it twice would apply the source twice.
                if (tx == spanFrom && spanFrom < spanTo) {
                    tx = spanTo - 1;
                    continue;
                }
                int px = columns[static_cast<size_t>(tx - t.origin.x - x)];
                uint32_t sp;
                if (direct && px + s.origin.x >= 0 && px + s.origin.x < s.width) {
                    sp = direct[px];
                } else {
                    if (!s.inside(px, py))
                        continue;
                    sp = s.at(px, py);
                }
                uint32_t d = row[tx], out = 0;
                // The constant alpha scales the pixel's own alpha, or stands alone when the source
                // has none.
                uint32_t sa = perPixel ? mul255((sp >> 24) & 0xFF, c) : c;
                // A premultiplied pixel with zero alpha can still carry colour, and that colour is
                // added to the destination. It is skipped only if the whole pixel or the constant
                // is zero.
                if (sa == 0 && (perPixel ? sp == 0 || c == 0 : true))
                    continue;
                // Full coverage replaces the destination, alpha byte included.
                if (sa == 255 && c == 255) {
                    row[tx] = sp;
                    continue;
                }
                if (perPixel && c == 255 && ((sp >> 16) & 0xFF) <= sa && ((sp >> 8) & 0xFF) <= sa &&
                    (sp & 0xFF) <= sa) {
                    // Valid premultiplied colour: dst * (255 - sa) two channels
                    // at a time, the same rounding as mul255, no overflow.
                    row[tx] = sp + mulPairs(d, 255 - sa);
                    continue;
                }
                // The general case scales the source by the constant and clamps each sum. Source
                // 200 with alpha 255 at constant 128 gives 100 and coverage 128; over 50 that adds
                // 25, so 125 is stored.
                for (int k = 0; k < 4; ++k) {
                    uint32_t sc = mul255((sp >> (8 * k)) & 0xFF, c);
                    uint32_t v = sc + mul255((d >> (8 * k)) & 0xFF, 255 - sa);
                    out |= std::min<uint32_t>(v, 255) << (8 * k);
                }
                row[tx] = out;
            }
        }
    }
    touched(t,
            RECT{x + t.origin.x, y + t.origin.y, x + width + t.origin.x, y + height + t.origin.y});
    return TRUE;
}

namespace {

// Mixes the two colours at num / den, using the high byte of each 16-bit channel. A zero den gives
// the first colour.
uint32_t lerpColor(const TRIVERTEX& a, const TRIVERTEX& b, int64_t num, int64_t den) {
    auto channel = [&](COLOR16 ca, COLOR16 cb) {
        int64_t va = ca >> 8, vb = cb >> 8;
        // Division truncates towards zero, so the half added for rounding takes the sign of the
        // change: 0 to 255 at 1/2 gives 128, and 255 to 0 gives 127.
        int64_t v = den ? va + ((vb - va) * num * 2 + (vb >= va ? den : -den)) / (2 * den) : va;
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
    };
    return (channel(a.Alpha, b.Alpha) << 24) | (channel(a.Red, b.Red) << 16) |
           (channel(a.Green, b.Green) << 8) | channel(a.Blue, b.Blue);
}

} // namespace

BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                  ULONG mode) {
    Target t;
    if (!validDc(dc) || !vertices || !mesh || !targetOf(dc, &t))
        return FALSE;
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        auto* rects = static_cast<GRADIENT_RECT*>(mesh);
        for (ULONG m = 0; m < meshCount; ++m) {
            // Indices are checked as each element is reached, so a bad one returns FALSE with the
            // earlier elements already painted.
            if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount)
                return FALSE;
            TRIVERTEX a = vertices[rects[m].UpperLeft], b = vertices[rects[m].LowerRight];
            // Coordinates are swapped but colours are not: the first vertex's colour stays at the
            // left or top edge whichever way the corners are given.
            if (a.x > b.x)
                std::swap(a.x, b.x);
            if (a.y > b.y)
                std::swap(a.y, b.y);
            bool horizontal = mode == GRADIENT_FILL_RECT_H;
            // One less than the extent, so the last pixel gets exactly the second colour: for x
            // from 0 to 5 the span is 4, reached at x = 4. A single column has span 0 and takes
            // the first colour.
            int64_t span = horizontal ? b.x - a.x - 1 : b.y - a.y - 1;
            for (LONG y = a.y; y < b.y; ++y)
                for (LONG x = a.x; x < b.x; ++x)
                    put(t, x, y,
                        lerpColor(a, b, horizontal ? x - a.x : y - a.y,
                                  std::max<int64_t>(span, 0)));
            touched(t,
                    RECT{a.x + t.origin.x, a.y + t.origin.y, b.x + t.origin.x, b.y + t.origin.y});
        }
        return TRUE;
    }
    if (mode != GRADIENT_FILL_TRIANGLE)
        return FALSE;
    auto* tris = static_cast<GRADIENT_TRIANGLE*>(mesh);
    for (ULONG m = 0; m < meshCount; ++m) {
        if (tris[m].Vertex1 >= vertexCount || tris[m].Vertex2 >= vertexCount ||
            tris[m].Vertex3 >= vertexCount)
            return FALSE;
        const TRIVERTEX& p = vertices[tris[m].Vertex1];
        const TRIVERTEX& q = vertices[tris[m].Vertex2];
        const TRIVERTEX& r = vertices[tris[m].Vertex3];
        // Twice the signed area; the sign tells which way the vertices turn. A triangle with no
        // area is skipped, since the weights are divided by this value.
        int64_t area = int64_t(q.x - p.x) * (r.y - p.y) - int64_t(q.y - p.y) * (r.x - p.x);
        if (area == 0)
            continue;
        LONG x0 = std::min({p.x, q.x, r.x}), x1 = std::max({p.x, q.x, r.x});
        LONG y0 = std::min({p.y, q.y, r.y}), y1 = std::max({p.y, q.y, r.y});
        // Both ends are included because a vertex pixel belongs to the triangle.
        for (LONG y = y0; y <= y1; ++y)
            for (LONG x = x0; x <= x1; ++x) {
                // Barycentric weights at the pixel's own coordinates, so a
                // vertex pixel takes exactly its vertex's colour.
                int64_t w0 = int64_t(q.x - x) * (r.y - y) - int64_t(q.y - y) * (r.x - x);
                int64_t w1 = int64_t(r.x - x) * (p.y - y) - int64_t(r.y - y) * (p.x - x);
                // The three weights add up to the area, so the last one follows from the others.
                int64_t w2 = area - w0 - w1;
                // Inside, the weights have the sign of the area or are zero, so either vertex
                // order works. Edge pixels count as inside; where two triangles share an edge, the
                // later one decides its colour.
                if ((area > 0 && (w0 < 0 || w1 < 0 || w2 < 0)) ||
                    (area < 0 && (w0 > 0 || w1 > 0 || w2 > 0)))
                    continue;
                auto channel = [&](COLOR16 a, COLOR16 b, COLOR16 c) {
                    int64_t v =
                        (int64_t(a >> 8) * w0 + int64_t(b >> 8) * w1 + int64_t(c >> 8) * w2);
                    int64_t d = area;
                    // Both parts are made positive so that adding half the divisor rounds
                    // correctly for either winding.
                    if (d < 0) {
                        v = -v;
                        d = -d;
                    }
                    return static_cast<uint32_t>(
                        std::clamp<int64_t>((2 * v + d) / (2 * d), 0, 255));
                };
                uint32_t pixel = (channel(p.Alpha, q.Alpha, r.Alpha) << 24) |
                                 (channel(p.Red, q.Red, r.Red) << 16) |
                                 (channel(p.Green, q.Green, r.Green) << 8) |
                                 channel(p.Blue, q.Blue, r.Blue);
                put(t, x, y, pixel);
            }
        // The bounds above include their last pixel while a RECT excludes its edge, hence the
        // added 1.
        touched(t,
                RECT{x0 + t.origin.x, y0 + t.origin.y, x1 + 1 + t.origin.x, y1 + 1 + t.origin.y});
    }
    return TRUE;
}

// Carries no drawing state; the handle serves as a token that DrawDibDraw requires to be non-null.
struct HDRAWDIB__ {
    int unused = 0;
};

// The caller owns the handle and gives it back through DrawDibClose.
HDRAWDIB DrawDibOpen() {
    return new HDRAWDIB__;
}

BOOL DrawDibClose(HDRAWDIB drawDib) {
    if (!drawDib)
        return FALSE;
    delete drawDib;
    return TRUE;
}

// The colour table or masks, if the format has them, must follow the header in memory, because the
// header is passed on as a whole BITMAPINFO.
BOOL DrawDibDraw(HDRAWDIB drawDib, HDC dc, int x, int y, int width, int height,
                 const BITMAPINFOHEADER* header, const void* bits, int sx, int sy, int sourceWidth,
                 int sourceHeight, UINT) {
    if (!drawDib || !header)
        return FALSE;
    // A negative extent asks for the source's own size, so it does not mirror as it would in
    // StretchDIBits.
    if (width < 0)
        width = sourceWidth;
    if (height < 0)
        height = sourceHeight;
    // DrawDib counts source rows from the top of the picture; StretchDIBits
    // counts them from the bottom of a bottom-up DIB.
    int dibY = header->biHeight > 0 ? header->biHeight - sy - sourceHeight : sy;
    // The row conversion is undone inside StretchDIBits: with height 100, sy 10 and 20 rows, dibY
    // is 70, and 100 - 70 - 20 leads back to row 10 from the top.
    return StretchDIBits(dc, x, y, width, height, sx, dibY, sourceWidth, sourceHeight, bits,
                         reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY) > 0
               ? TRUE
               : FALSE;
}

// Fills the context with a picture of the whole virtual screen, read from the backend or, if that
// fails, composed from the windows' own pixel stores.
void platPrepareScreenDc(HDC__* dc) {
    DcState& state = stateOf(dc);
    // Held to the end, so the window list and the stores stay put while they are composed.
    std::lock_guard guard(PlatWin::lock());
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // A screen context is taken for every read of the screen: the buffer of
    // the last one released is filled again rather than a new one made.
    // A backend that reads the screen writes every pixel; the background
    // is needed only under the windows composed here.
    if (state.screen.empty())
        state.screen = takeSpareScreenPixels();
    state.screen.resize(static_cast<size_t>(vw) * vh);
    RECT area{vx, vy, vx + vw, vy + vh};
    if (!PlatWin::backend().readScreen(area, &state.screen)) {
        std::fill(state.screen.begin(), state.screen.end(), opaque(GetSysColor(COLOR_BACKGROUND)));
        // The visible top-level windows, bottom first.
        std::vector<PlatWin::Window*>& tops = PlatWin::desktop()->children;
        // The child list has the topmost window first, so it is walked backwards and upper windows
        // paint over lower ones.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            PlatWin::Window* w = *it;
            if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !w->store.pixels)
                continue;
            // Transparent popups whose class has no background brush are left out of the picture.
            if ((w->exStyle & WS_EX_TRANSPARENT) && (w->style & WS_POPUP) &&
                !(w->cls && w->cls->background))
                continue;
            POINT o = PlatWin::storeOrigin(w);
            bool key = (w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_COLORKEY);
            bool alpha = (w->exStyle & WS_EX_LAYERED) && (w->layerFlags & LWA_ALPHA);
            bool perPixel =
                (w->exStyle & WS_EX_LAYERED) && (w->layerFlags & PlatWin::kLayerPerPixel);
            // The key is compared on colour alone, so the alpha byte of a stored pixel does not
            // affect the match.
            uint32_t keyPixel = opaque(w->layerKey) & 0xFFFFFF;
            for (int y = 0; y < w->store.height; ++y) {
                // Window positions are screen coordinates; subtracting the virtual origin gives a
                // row of the buffer, and rows outside it are skipped.
                int sy = o.y + y - vy;
                if (sy < 0 || sy >= vh)
                    continue;
                const uint32_t* row = w->store.pixels + static_cast<size_t>(y) * w->store.stride;
                for (int x = 0; x < w->store.width; ++x) {
                    int sx = o.x + x - vx;
                    if (sx < 0 || sx >= vw)
                        continue;
                    uint32_t p = row[x];
                    uint32_t& d = state.screen[static_cast<size_t>(sy) * vw + sx];
                    // A pixel of the key colour lets whatever was composed below it show through.
                    if (key && (p & 0xFFFFFF) == keyPixel)
                        continue;
                    uint32_t a = perPixel ? (p >> 24) & 0xFF : 255;
                    uint32_t c = alpha ? w->layerAlpha : 255;
                    // Without any transparency the pixel is copied with its alpha forced to
                    // opaque, as the snapshot has no transparent pixels in this path.
                    if (!perPixel && c == 255) {
                        d = p | 0xFF000000u;
                        continue;
                    }
                    uint32_t sa = mul255(a, c), out = 0xFF000000u;
                    for (int k = 0; k < 3; ++k) {
                        // Per-pixel windows store premultiplied colour, which needs only the
                        // constant factor. Other windows store plain colour, which must be
                        // multiplied by the full coverage.
                        uint32_t sc = perPixel ? mul255((p >> (8 * k)) & 0xFF, c)
                                               : mul255((p >> (8 * k)) & 0xFF, sa);
                        out |= std::min<uint32_t>(sc + mul255((d >> (8 * k)) & 0xFF, 255 - sa), 255)
                               << (8 * k);
                    }
                    d = out;
                }
            }
        }
    }
    // The context borrows the vector's memory, so resizing or releasing state.screen would leave
    // this pointer dangling.
    dc->pixels = state.screen.data();
    dc->width = vw;
    dc->height = vh;
    dc->stride = vw;
    // Shifts screen coordinates into the buffer: if the virtual screen starts at x = -1920, the
    // origin is 1920 and that column becomes 0.
    dc->origin = POINT{-vx, -vy};
    dc->clip = PlatRegion(RECT{0, 0, vw, vh});
}

// Moves or resizes the window first, then replaces its layer attributes and pixels, and finally
// presents it.
BOOL UpdateLayeredWindow(HWND window, HDC, POINT* position, SIZE* size, HDC source,
                         POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
    {
        // This lock guards just the check and is released before SetWindowPos; the window is
        // therefore looked up again before its fields are written.
        std::lock_guard guard(PlatWin::lock());
        PlatWin::Window* w = PlatWin::findOrFail(window);
        if (!w || !(w->exStyle & WS_EX_LAYERED) || !PlatWin::isTopLevel(w)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (position || size) {
        RECT r;
        GetWindowRect(window, &r);
        // A missing position or size keeps the current one.
        int x = position ? position->x : r.left, y = position ? position->y : r.top;
        int cx = size ? size->cx : r.right - r.left, cy = size ? size->cy : r.bottom - r.top;
        // The resize must come before the pixels are copied, because the copy loop runs over the
        // dimensions of the window's store.
        if (x != r.left || y != r.top || cx != r.right - r.left || cy != r.bottom - r.top)
            SetWindowPos(window, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Source s;
    if (source && !sourceOf(source, &s))
        return FALSE;
    std::lock_guard guard(PlatWin::lock());
    // The earlier pointer is not reused, since the window may have gone while the lock was free.
    PlatWin::Window* w = PlatWin::find(window);
    if (!w)
        return FALSE;
    w->layerKey = key;
    w->layerAlpha = blend ? blend->SourceConstantAlpha : 255;
    // The flags are built anew, so settings from an earlier call do not linger. A constant alpha
    // of 255 changes nothing and leaves LWA_ALPHA clear.
    w->layerFlags = ((flags & ULW_COLORKEY) ? LWA_COLORKEY : 0) |
                    (blend && blend->SourceConstantAlpha != 255 ? LWA_ALPHA : 0) |
                    ((flags & ULW_ALPHA) ? PlatWin::kLayerPerPixel : 0);
    // Without a source the stored pixels stay and only the attributes change. Store pixels that
    // fall outside the source also keep their content.
    if (source) {
        POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
        for (int y = 0; y < w->store.height; ++y)
            for (int x = 0; x < w->store.width; ++x)
                if (s.inside(from.x + x, from.y + y)) {
                    uint32_t p = s.at(from.x + x, from.y + y);
                    // Without ULW_ALPHA the source's alpha byte has no meaning, so the pixel is
                    // stored as opaque.
                    if (!(flags & ULW_ALPHA))
                        p |= 0xFF000000u;
                    w->store.pixels[static_cast<size_t>(y) * w->store.stride + x] = p;
                }
    }
    // The backend hears of the new attributes before the whole store is presented with them.
    PlatWin::backend().layeredChanged(w);
    PlatWin::present(w, RECT{0, 0, w->store.width, w->store.height});
    return TRUE;
}
