// Portable reference of the span routines of PaintSpans.h, written to read
// like their per-channel rules. Every vector variant is tested against it.

#include "Components/PaintCore/Pixel/PaintSpansPrivate.h"

#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelCallCounterPrivate.h"

#include <cmath>
#include <cstring>

namespace Pixel {

namespace {

// Stays incomplete, since it serves just as the template argument that selects this file's
// counter.
struct ScalarSpanCalls;
using Calls = CallCounter<ScalarSpanCalls>;

// The routines on 32-bit pixels call this first, before any early return, so a call that changes
// nothing still counts. The byte routines and fillByTargetAlphaLead do not call it.
void noteCall() {
    Calls::note();
}

// f(j) gives channel j of the result (0..255).
template <class F> uint32_t eachChannel(F f) {
    // Each result is cut to 8 bits before it is shifted into place, so an oversized value cannot
    // spill into the next channel.
    uint32_t r = 0;
    for (int j = 0; j < 4; ++j)
        r |= (f(j) & 0xffu) << (8 * j);
    return r;
}

// The two weights add up to 256, so the result stays within 255: r = 200, t = 100, w = 64 gives
// (12800 + 19200) >> 8 = 125. At w = 255 the target would keep 1/256, and 255 over 0 would give
// 254; callers therefore copy r directly for that weight.
uint32_t weighted(uint32_t t, uint32_t r, uint32_t w) {
    return eachChannel(
        [&](int j) { return (channelOf(r, j) * w + channelOf(t, j) * (256 - w)) >> 8; });
}

// Channel j of a split 16-bit pixel.
uint32_t split16(uint32_t high, uint32_t low, int j) {
    return channelOf(high, j) * 256 + channelOf(low, j);
}

// Stores V >> 8 in channel j of high and V AND 0xff in channel j of low.
void storeSplit16(uint32_t& high, uint32_t& low, int j, uint32_t v) {
    // Just channel j of both words changes. Bits of v above 16 are dropped, so callers must keep v
    // within 65535. For v = 0x1234, high receives 0x12 and low 0x34.
    const uint32_t keep = ~(0xffu << (8 * j));
    high = (high & keep) | (((v >> 8) & 0xffu) << (8 * j));
    low = (low & keep) | ((v & 0xffu) << (8 * j));
}

} // namespace

// For p = 1 the steps give 1.0, then 0.25, then 63.75 + 0.5 = 64.25, truncated to 64. Separate
// assignments keep each intermediate in single precision, so merging them could change the last
// bit.
int32_t paintMode1Weight(float p) {
    float u = p * 0.9f;
    u = u + 0.1f;
    u = u * 0.25f;
    const float v = u * 255.0f + 0.5f;
    // Written as a negated range test so that NaN, which fails both comparisons, also returns 0.
    // The limits are the largest float below 2^31 and its negative, which keeps the cast defined.
    if (!(v > -2147483520.0f && v < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(v);
}

namespace ScalarSpans {

void weightedCopyPixels(uint32_t* t, const uint32_t* r, const uint8_t* weights, int count) {
    noteCall();
    for (int i = 0; i < count; ++i) {
        const uint32_t w = weights[i];
        if (w == 255)
            t[i] = r[i];
        else if (w != 0)
            t[i] = weighted(t[i], r[i], w);
    }
}

void weightedCopyPixelsUniform(uint32_t* t, const uint32_t* r, uint8_t w, int count) {
    noteCall();
    if (w == 255) {
        // For this weight the two rows must not overlap, as memcpy requires.
        std::memcpy(t, r, std::size_t(count) * 4);
        return;
    }
    if (w == 0)
        return;
    for (int i = 0; i < count; ++i)
        t[i] = weighted(t[i], r[i], w);
}

void weightedCopyBytes(uint8_t* t, const uint8_t* r, const uint8_t* weights, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t w = weights[i];
        if (w == 255)
            t[i] = r[i];
        else if (w != 0)
            t[i] = uint8_t((r[i] * w + t[i] * (256 - w)) >> 8);
    }
}

void weightedCopyBytesUniform(uint8_t* t, const uint8_t* r, uint8_t w, int count) {
    if (w == 255) {
        std::memcpy(t, r, std::size_t(count));
        return;
    }
    if (w == 0)
        return;
    for (int i = 0; i < count; ++i)
        t[i] = uint8_t((r[i] * uint32_t(w) + t[i] * (256 - uint32_t(w))) >> 8);
}

void modulatePixels(uint32_t* t, const uint32_t* s, int count) {
    noteCall();
    for (int i = 0; i < count; ++i) {
        const uint32_t sv = s[i];
        // Skipping is not just faster: the product would turn a channel of 200 into (200 * 255) >>
        // 8 = 199. The test covers the whole word, so a source with a single channel below 255
        // still lowers the others by this step.
        if (sv == 0xffffffffu)
            continue;
        const uint32_t tv = t[i];
        t[i] = eachChannel([&](int j) { return (channelOf(tv, j) * channelOf(sv, j)) >> 8; });
    }
}

void modulatePixelsUniform(uint32_t* t, uint32_t k, int count) {
    noteCall();
    if (k == 0xffffffffu)
        return;
    for (int i = 0; i < count; ++i) {
        const uint32_t tv = t[i];
        t[i] = eachChannel([&](int j) { return (channelOf(tv, j) * channelOf(k, j)) >> 8; });
    }
}

void modulatePixelsByBytes(uint32_t* t, const uint8_t* g, int count) {
    noteCall();
    for (int i = 0; i < count; ++i) {
        const uint32_t gv = g[i];
        if (gv == 255)
            continue;
        const uint32_t tv = t[i];
        t[i] = eachChannel([&](int j) { return (channelOf(tv, j) * gv) >> 8; });
    }
}

// Also usable on its own by variants that scale the rest themselves. A pixel with alpha 0 but some
// colour bits set is not the word 0, so it ends the lead.
int fillByTargetAlphaLead(uint32_t* t, uint32_t c, int count) {
    int i = 0;
    for (; i < count; ++i) {
        if (t[i] == 0)
            continue;
        if (alphaOf(t[i]) != 255)
            break;
        t[i] = c;
    }
    return i;
}

void fillByTargetAlpha(uint32_t* t, uint32_t c, int count) {
    noteCall();
    for (int i = fillByTargetAlphaLead(t, c, count); i < count; ++i)
        t[i] = scalePacked(c, int(alphaOf(t[i])), 0);
}

void eraseBytes(uint8_t* t, const uint8_t* s, int count) {
    // The case for 255 agrees with the formula, since t * 1 >> 8 is 0 for every byte.
    for (int i = 0; i < count; ++i)
        t[i] = s[i] == 255 ? 0 : uint8_t((t[i] * (256 - uint32_t(s[i]))) >> 8);
}

void overBytes(uint8_t* t, const uint8_t* s, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t sv = s[i];
        if (sv == 255)
            t[i] = 255;
        else if (t[i] == 0)
            t[i] = uint8_t(sv);
        else
            t[i] = uint8_t(sv + ((t[i] * (256 - sv)) >> 8));
    }
}

void overBytesUniform(uint8_t* t, uint8_t g, int count) {
    const uint32_t gv = g;
    for (int i = 0; i < count; ++i)
        t[i] = t[i] == 0 ? g : uint8_t(gv + ((t[i] * (256 - gv)) >> 8));
}

void outBytes(uint8_t* t, const uint8_t* s, int count) {
    for (int i = 0; i < count; ++i)
        t[i] = t[i] == 255 ? 0 : uint8_t(((256 - uint32_t(t[i])) * s[i]) >> 8);
}

void outBytesUniform(uint8_t* t, uint8_t g, int count) {
    if (g == 0) {
        std::memset(t, 0, std::size_t(count));
        return;
    }
    for (int i = 0; i < count; ++i)
        t[i] = t[i] == 255 ? 0 : uint8_t(((256 - uint32_t(t[i])) * g) >> 8);
}

void scaleBytes(uint8_t* t, const uint8_t* g, int count) {
    for (int i = 0; i < count; ++i)
        if (g[i] != 255)
            t[i] = uint8_t((t[i] * uint32_t(g[i])) >> 8);
}

void scaleBytesUniform(uint8_t* t, uint8_t g, int count) {
    if (g == 255)
        return;
    for (int i = 0; i < count; ++i)
        t[i] = uint8_t((t[i] * uint32_t(g)) >> 8);
}

void strokeOpacityMix(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count, uint8_t k,
                      uint8_t d) {
    noteCall();
    for (int i = 0; i < count; ++i) {
        // At most 255 * 255 = 65025, so the old value keeps a share of at least 510/65536 even at
        // full mask and opacity. White with d = 0 on an all-zero pixel then reaches 64770, a high
        // byte of 253.
        const uint32_t w = uint32_t(m[i]) * k;
        uint32_t high = t[i], low = a[i];
        for (int j = 0; j < 4; ++j) {
            // Reads t[i] and a[i], which stay untouched until all four channels are done; results
            // gather in high and low.
            const uint32_t tv = split16(t[i], a[i], j);
            const uint32_t cv = channelOf(c, j) * 256 + d;
            uint32_t rv = ((tv * (65535 - w)) >> 16) + ((w * cv) >> 16);
            if (rv > 65535)
                rv = 65535;
            storeSplit16(high, low, j, rv);
        }
        t[i] = high;
        a[i] = low;
    }
}

void paintMode1Span(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m, float p,
                    int count) {
    noteCall();
    const uint32_t q = uint32_t(paintMode1Weight(p));
    const float k255 = 1.0f / 255.0f;
    const float k65535 = 1.0f / 65535.0f;
    // Read before the loop, so the whole row uses one colour.
    const uint32_t colour = s[0];
    float cj[4];
    for (int j = 0; j < 4; ++j)
        cj[j] = float(channelOf(colour, j)) * k255;
    for (int i = 0; i < count; ++i) {
        if (m[i] == 0)
            continue;
        float f[4];
        for (int j = 0; j < 4; ++j)
            f[j] = float(split16(t[i], a[i], j)) * k65535;
        const float alpha = f[3];
        const float oneMinusA = 1.0f - alpha;
        // For p from 0 to 1, q is at most 64 and the product at most 16320, so one pass moves a
        // pixel by about a quarter at most. The 16-bit cut matters for larger strengths.
        const float w = float((uint32_t(m[i]) * q) & 0xffffu) * k65535;
        const float oneMinusW = 1.0f - w;
        uint32_t high = 0, low = 0;
        for (int j = 0; j < 4; ++j) {
            const float covered = cj[j] * alpha;
            // Taking the smaller of the covered colour and the canvas value is what makes the
            // deposit darken; a lighter colour leaves the canvas value in this term.
            const float darker = covered < f[j] ? covered : f[j];
            const float x = darker + oneMinusA * cj[j];
            const float y = x * w + oneMinusW * f[j];
            // nearbyint follows the current rounding mode, so ties go to even just under the
            // default mode. Clearing bit 0 then stores 65535 as 65534.
            const int32_t v = static_cast<int32_t>(std::nearbyint(y * 65535.0f));
            const uint32_t r = uint32_t(v) & ~1u;
            storeSplit16(high, low, j, r);
        }
        t[i] = high;
        a[i] = low;
    }
}

void paintMode23Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                     int count) {
    noteCall();
    // k = 4096 gives k2 = 4095, pick = 65520 and keep = 15, so a trace of the carried colour
    // survives even the highest rate. With k = 0, pick is 0 and a carried value above 0 still
    // drops by one per pixel, because keep is 65535 and not 65536.
    const uint32_t k2 = (uint32_t(k) * 4095u) >> 12;
    const uint32_t pick = k2 * 16;
    const uint32_t keep = 65535 - pick;
    for (int i = 0; i < count; ++i) {
        const uint32_t mm = uint32_t(m[i]) * 256;
        uint32_t th = t[i], tl = a[i], sh = s[i], sl = b[i];
        for (int j = 0; j < 4; ++j) {
            // Both values are read as they were before this pixel, so the deposit uses the carried
            // colour before pick-up and the pick-up sees the canvas before the deposit. Storing
            // early would break this exchange.
            const uint32_t tv = split16(t[i], a[i], j);
            const uint32_t sv = split16(s[i], b[i], j);
            const uint32_t rv = mm == 0 ? tv : ((sv * mm) >> 16) + ((tv * (65536 - mm)) >> 16);
            const uint32_t s2 = ((sv * keep) >> 16) + ((tv * pick) >> 16);
            storeSplit16(th, tl, j, rv);
            storeSplit16(sh, sl, j, s2);
        }
        t[i] = th;
        a[i] = tl;
        s[i] = sh;
        b[i] = sl;
    }
}

void paintMode4Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                    int count) {
    noteCall();
    // k = 4096 gives c = 128, a pick-up of 1/32 per pixel; k below 32 gives c = 0 and picks up
    // nothing.
    const uint32_t c = (uint32_t(k) * 128u) >> 12;
    const uint32_t cc = 4096u - c;
    for (int i = 0; i < count; ++i) {
        uint32_t pv[4], uv[4];
        uint32_t newS = 0;
        for (int j = 0; j < 4; ++j) {
            const uint32_t tv = split16(t[i], a[i], j);
            const uint32_t sv = split16(s[i], b[i], j);
            const uint32_t mixed = (tv * c + sv * cc) >> 12;
            pv[j] = mixed > 65535 ? 65535 : mixed;
            // Scales the canvas by 65520/65536, so full 65535 becomes 65519. The reduced value is
            // used for the whole deposit below.
            uv[j] = (tv * 65520u) >> 16;
            newS |= ((pv[j] >> 8) & 0xffu) << (8 * j);
        }
        // Stored before the mask test because the carried colour moves on under an empty mask too;
        // b keeps its old low bytes there.
        s[i] = newS;
        if (m[i] == 0)
            continue;
        const uint32_t alpha = uv[3];
        uint32_t x[4];
        for (int j = 0; j < 4; ++j) {
            const uint32_t cj = pv[j] >> 8;
            // An 8-bit colour times a 16-bit alpha is a 24-bit quantity, so the canvas value is
            // multiplied by 256 to compare on the same scale. The shift by 8 brings x back to 16
            // bits, at most 65279.
            const uint32_t own = uv[j] * 256 + 127;
            const uint32_t covered = cj * alpha + 127;
            x[j] = ((own < covered ? own : covered) + (65535 - alpha) * cj) >> 8;
        }
        // Reached when the deposit would leave less alpha than the canvas has. Each channel is
        // then pulled back towards the canvas, the more so the weaker the carried alpha c3.
        if (x[3] < alpha) {
            const uint32_t c3 = pv[3] >> 8;
            for (int j = 0; j < 4; ++j)
                x[j] = (x[j] * c3 + uv[j] * (255 - c3)) >> 8;
        }
        const uint32_t w = uint32_t(m[i]) * 64;
        uint32_t th = 0, tl = 0, bl = b[i];
        for (int j = 0; j < 4; ++j) {
            // The weights add up to 65535 and both values stay below 65520, so the sum fits in 32
            // bits. w is at most 16320, about a quarter for one pass; the top 16 bits of r are the
            // new split value.
            const uint32_t r = w * x[j] + (65535 - w) * uv[j];
            th |= (r >> 24) << (8 * j);
            tl |= ((r >> 16) & 0xffu) << (8 * j);
            bl = (bl & ~(0xffu << (8 * j))) | ((pv[j] & 0xffu) << (8 * j));
        }
        t[i] = th;
        a[i] = tl;
        b[i] = bl;
    }
}

} // namespace ScalarSpans

// Entries are matched to the members of PaintSpanTable by position. Several share a signature,
// such as eraseBytes, overBytes, outBytes and scaleBytes, so swapping them would compile without
// an error and call the wrong routine.
const PaintSpanTable paintSpansScalar = {
    "scalar",
    ScalarSpans::weightedCopyPixels,
    ScalarSpans::weightedCopyPixelsUniform,
    ScalarSpans::weightedCopyBytes,
    ScalarSpans::weightedCopyBytesUniform,
    ScalarSpans::modulatePixels,
    ScalarSpans::modulatePixelsUniform,
    ScalarSpans::modulatePixelsByBytes,
    ScalarSpans::fillByTargetAlpha,
    ScalarSpans::eraseBytes,
    ScalarSpans::overBytes,
    ScalarSpans::overBytesUniform,
    ScalarSpans::outBytes,
    ScalarSpans::outBytesUniform,
    ScalarSpans::scaleBytes,
    ScalarSpans::scaleBytesUniform,
    ScalarSpans::strokeOpacityMix,
    ScalarSpans::paintMode1Span,
    ScalarSpans::paintMode23Span,
    ScalarSpans::paintMode4Span,
    Calls::count,
};

} // namespace Pixel
