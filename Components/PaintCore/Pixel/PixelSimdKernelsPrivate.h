#pragma once

// Vector forms of the dispatched primitives, written once over an operations
// type that each variant file defines for its instruction set. Included only
// by the variant files, after their operations type.
//
// Everything here is in an anonymous namespace: each variant file gets its own
// copy compiled with its own -m flags, and no copy can be chosen by the linker
// for a caller of another instruction set.
//
// The Add and Overlay forms work on 16-bit lanes, one lane per channel of one
// pixel (the channels of Ops::kStep pixels side by side). Every product they
// form is below 65536, so the low 16 bits of a lane product are the exact
// product; the un-premultiply factor is computed with the same single-precision
// steps as the scalar table (vector division and multiplication round exactly
// like scalar ones).

#include "Components/PaintCore/Pixel/PixelDispatchPrivate.h"
#include "Components/PaintCore/Pixel/TileFillPrivate.h"

#include <cstdint>
#include <cstring>

namespace Pixel {
namespace {

template <class Ops> struct Channels {
    typename Ops::V c[3];
    typename Ops::V a;
};

// Straight colour of premultiplied lanes: bits 8-15 of c * R(a) (the low 16
// bits of the lane product hold them), or c itself where alpha is 0.
template <class Ops>
typename Ops::V unpremultiplyLane(typename Ops::V c, typename Ops::V r, typename Ops::V alphaZero) {
    const typename Ops::V s = Ops::srl8(Ops::mullo(c, r));
    return Ops::select(alphaZero, c, s);
}

template <class Ops> struct AddSource {
    Channels<Ops> s;
    typename Ops::V straight[3];
    typename Ops::V noColour; // all ones where the source's colour bytes are 0
};

template <class Ops> AddSource<Ops> prepareAddSource(const Channels<Ops>& s) {
    using V = typename Ops::V;
    AddSource<Ops> out;
    out.s = s;
    const V zero = Ops::set16(0);
    const V r = Ops::unpremultiplyFactor(s.a);
    const V aZero = Ops::cmpeq(s.a, zero);
    for (int j = 0; j < 3; ++j) {
        out.straight[j] = unpremultiplyLane<Ops>(s.c[j], r, aZero);
    }
    out.noColour = Ops::cmpeq(Ops::bitOr(Ops::bitOr(s.c[0], s.c[1]), s.c[2]), zero);
    return out;
}

template <class Ops> Channels<Ops> addLanes(const Channels<Ops>& d, const AddSource<Ops>& src) {
    using V = typename Ops::V;
    const Channels<Ops>& s = src.s;
    const V c255 = Ops::set16(255);
    const V c256 = Ops::set16(256);
    const V zero = Ops::set16(0);
    // U: destination over source.
    const V k = Ops::sub(c256, d.a);
    V u[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = Ops::min(c255, Ops::add(d.c[j], Ops::srl8(Ops::mullo(s.c[j], k))));
    }
    const V ua = Ops::min(c255, Ops::add(d.a, Ops::srl8(Ops::mullo(s.a, k))));
    const V rd = Ops::unpremultiplyFactor(d.a);
    const V dZero = Ops::cmpeq(d.a, zero);
    const V fa = Ops::min(c255, Ops::add(d.a, s.a));
    const V w = Ops::srl8(Ops::mullo(Ops::srl8(Ops::mullo(s.a, fa)), d.a));
    const V m = Ops::sub(c256, w);
    const V g = Ops::add(fa, Ops::srl7(fa)); // +1 from 128 on
    Channels<Ops> out;
    for (int j = 0; j < 3; ++j) {
        const V dStraight = unpremultiplyLane<Ops>(d.c[j], rd, dZero);
        const V f = Ops::min(c255, Ops::add(dStraight, src.straight[j]));
        const V y =
            Ops::srl8(Ops::mullo(Ops::srl8(Ops::mullo(s.a, Ops::srl8(Ops::mullo(g, f)))), d.a));
        const V r = Ops::min(c255, Ops::add(y, Ops::srl8(Ops::mullo(m, u[j]))));
        out.c[j] = Ops::select(src.noColour, d.c[j], r);
    }
    out.a =
        Ops::select(src.noColour, d.a, Ops::min(c255, Ops::add(w, Ops::srl8(Ops::mullo(m, ua)))));
    return out;
}

template <class Ops> struct OverlaySource {
    Channels<Ops> c;
    typename Ops::V straight[3];
    typename Ops::V isZero; // all ones where the whole source pixel is 0
};

template <class Ops> OverlaySource<Ops> prepareOverlaySource(const Channels<Ops>& c) {
    using V = typename Ops::V;
    OverlaySource<Ops> out;
    out.c = c;
    const V zero = Ops::set16(0);
    const V r = Ops::unpremultiplyFactor(c.a);
    const V aZero = Ops::cmpeq(c.a, zero);
    for (int j = 0; j < 3; ++j) {
        out.straight[j] = unpremultiplyLane<Ops>(c.c[j], r, aZero);
    }
    out.isZero = Ops::cmpeq(Ops::bitOr(Ops::bitOr(c.c[0], c.c[1]), Ops::bitOr(c.c[2], c.a)), zero);
    return out;
}

template <class Ops>
Channels<Ops> overlayLanes(const Channels<Ops>& d, const OverlaySource<Ops>& src) {
    using V = typename Ops::V;
    const Channels<Ops>& c = src.c;
    const V c255 = Ops::set16(255);
    const V c256 = Ops::set16(256);
    const V c127 = Ops::set16(127);
    const V zero = Ops::set16(0);
    const V rd = Ops::unpremultiplyFactor(d.a);
    const V dZero = Ops::cmpeq(d.a, zero);
    const V m = Ops::min(c.a, d.a);
    const V m1 = Ops::add(m, Ops::srl7(m)); // +1 from 128 on
    const V keep = Ops::sub(c256, m);
    Channels<Ops> t;
    for (int j = 0; j < 3; ++j) {
        const V ds = unpremultiplyLane<Ops>(d.c[j], rd, dZero);
        const V cs = src.straight[j];
        // Below 128: the doubled product; from 128 on: the screen of c and
        // 2d - 256 (the lane bias 256 subtracted with unsigned saturation).
        const V product = Ops::srl7(Ops::mullo(ds, cs));
        const V x = Ops::subSat(Ops::add(ds, ds), c256);
        const V screen = Ops::min(c255, Ops::sub(Ops::add(cs, x), Ops::srl8(Ops::mullo(cs, x))));
        const V b = Ops::select(Ops::cmpgt(ds, c127), screen, product);
        t.c[j] = Ops::min(
            c255, Ops::add(Ops::srl8(Ops::mullo(d.c[j], keep)), Ops::srl8(Ops::mullo(b, m1))));
    }
    t.a = Ops::min(c255, Ops::add(Ops::srl8(Ops::mullo(d.a, keep)), m));
    const V k = Ops::sub(c256, t.a);
    Channels<Ops> out;
    for (int j = 0; j < 3; ++j) {
        const V r = Ops::min(c255, Ops::add(t.c[j], Ops::srl8(Ops::mullo(c.c[j], k))));
        out.c[j] = Ops::select(src.isZero, d.c[j], r);
    }
    out.a =
        Ops::select(src.isZero, d.a, Ops::min(c255, Ops::add(t.a, Ops::srl8(Ops::mullo(c.a, k)))));
    return out;
}

template <class Ops> Channels<Ops> loadChannels(const uint32_t* p) {
    Channels<Ops> ch;
    Ops::split(p, ch.c[0], ch.c[1], ch.c[2], ch.a);
    return ch;
}

template <class Ops> void storeChannels(uint32_t* p, const Channels<Ops>& ch) {
    Ops::join(p, ch.c[0], ch.c[1], ch.c[2], ch.a);
}

template <class Ops> Channels<Ops> broadcastChannels(uint32_t color) {
    Channels<Ops> ch;
    for (int j = 0; j < 3; ++j) {
        ch.c[j] = Ops::set16(static_cast<int16_t>((color >> (8 * j)) & 0xff));
    }
    ch.a = Ops::set16(static_cast<int16_t>(color >> 24));
    return ch;
}

template <class Ops> void addBlendSpanV(uint32_t* dst, const uint32_t* src, int n) {
    noteIsaRun(Ops::kIsa);
    int i = 0;
    for (; i + Ops::kStep <= n; i += Ops::kStep) {
        const AddSource<Ops> s = prepareAddSource<Ops>(loadChannels<Ops>(src + i));
        storeChannels<Ops>(dst + i, addLanes<Ops>(loadChannels<Ops>(dst + i), s));
    }
    if (i < n) {
        Scalar::addBlendSpan(dst + i, src + i, n - i);
        noteIsaRun(Ops::kIsa);
    }
}

template <class Ops> void addBlendColorV(uint32_t* dst, uint32_t color, int n) {
    noteIsaRun(Ops::kIsa);
    if ((color & 0x00ffffff) == 0) {
        return;
    }
    const AddSource<Ops> s = prepareAddSource<Ops>(broadcastChannels<Ops>(color));
    int i = 0;
    for (; i + Ops::kStep <= n; i += Ops::kStep) {
        storeChannels<Ops>(dst + i, addLanes<Ops>(loadChannels<Ops>(dst + i), s));
    }
    if (i < n) {
        Scalar::addBlendColor(dst + i, color, n - i);
        noteIsaRun(Ops::kIsa);
    }
}

template <class Ops> void overlayBlendSpanV(uint32_t* dst, const uint32_t* src, int n) {
    noteIsaRun(Ops::kIsa);
    int i = 0;
    for (; i + Ops::kStep <= n; i += Ops::kStep) {
        const OverlaySource<Ops> s = prepareOverlaySource<Ops>(loadChannels<Ops>(src + i));
        storeChannels<Ops>(dst + i, overlayLanes<Ops>(loadChannels<Ops>(dst + i), s));
    }
    if (i < n) {
        Scalar::overlayBlendSpan(dst + i, src + i, n - i);
        noteIsaRun(Ops::kIsa);
    }
}

template <class Ops> void overlayBlendColorV(uint32_t* dst, uint32_t color, int n) {
    noteIsaRun(Ops::kIsa);
    if (color == 0) {
        return;
    }
    const OverlaySource<Ops> s = prepareOverlaySource<Ops>(broadcastChannels<Ops>(color));
    int i = 0;
    for (; i + Ops::kStep <= n; i += Ops::kStep) {
        storeChannels<Ops>(dst + i, overlayLanes<Ops>(loadChannels<Ops>(dst + i), s));
    }
    if (i < n) {
        Scalar::overlayBlendColor(dst + i, color, n - i);
        noteIsaRun(Ops::kIsa);
    }
}

// Fills: aligned vector stores after a scalar head; zero fills of 8 pixels or
// more go to the C library like the reference.
template <class Ops> void fillV(uint32_t* dst, uint32_t value, int n) {
    if (n <= 0) {
        return;
    }
    if (value == 0 && n >= 8) {
        std::memset(dst, 0, static_cast<size_t>(n) * 4);
        return;
    }
    constexpr int kLanes = Ops::kBytes / 4;
    while (n > 0 && (reinterpret_cast<uintptr_t>(dst) & (Ops::kBytes - 1)) != 0) {
        *dst++ = value;
        --n;
    }
    const typename Ops::V v = Ops::set32(value);
    for (; n >= 4 * kLanes; n -= 4 * kLanes, dst += 4 * kLanes) {
        Ops::storeAligned(dst, v);
        Ops::storeAligned(dst + kLanes, v);
        Ops::storeAligned(dst + 2 * kLanes, v);
        Ops::storeAligned(dst + 3 * kLanes, v);
    }
    for (; n >= kLanes; n -= kLanes, dst += kLanes) {
        Ops::storeAligned(dst, v);
    }
    while (n-- > 0) {
        *dst++ = value;
    }
}

template <class Ops> void fillPixelsV(uint32_t* dst, uint32_t value, int n) {
    noteIsaRun(Ops::kIsa);
    fillV<Ops>(dst, value, n);
}

template <class Ops> void fillTileV(uint32_t* page, uint32_t value) {
    noteIsaRun(Ops::kIsa);
    fillV<Ops>(page, value, kTilePixels);
}

// True when all bytes of [p, p + bytes) equal the repeated pattern v; bytes
// is a multiple of the vector size. Stops at the first differing block.
template <class Ops> bool blocksEqual(const unsigned char* p, int bytes, typename Ops::V v) {
    int k = 0;
    for (; k + 4 * Ops::kBytes <= bytes; k += 4 * Ops::kBytes) {
        const typename Ops::V a = Ops::xorBits(Ops::load(p + k), v);
        const typename Ops::V b = Ops::xorBits(Ops::load(p + k + Ops::kBytes), v);
        const typename Ops::V c = Ops::xorBits(Ops::load(p + k + 2 * Ops::kBytes), v);
        const typename Ops::V d = Ops::xorBits(Ops::load(p + k + 3 * Ops::kBytes), v);
        if (!Ops::allZero(Ops::bitOr(Ops::bitOr(a, b), Ops::bitOr(c, d)))) {
            return false;
        }
    }
    for (; k < bytes; k += Ops::kBytes) {
        if (!Ops::allZero(Ops::xorBits(Ops::load(p + k), v))) {
            return false;
        }
    }
    return true;
}

template <class T, class Ops> bool rowEqualsV(const T* row, int count, T value) {
    const int bytes = count * static_cast<int>(sizeof(T));
    const int whole = bytes - bytes % Ops::kBytes;
    typename Ops::V v;
    if constexpr (sizeof(T) == 4) {
        v = Ops::set32(value);
    } else {
        v = Ops::set8(value);
    }
    if (!blocksEqual<Ops>(reinterpret_cast<const unsigned char*>(row), whole, v)) {
        return false;
    }
    for (int k = whole / static_cast<int>(sizeof(T)); k < count; ++k) {
        if (row[k] != value) {
            return false;
        }
    }
    return true;
}

template <class T, class Ops> int isUniformBoxV(const T* page, const TileRect& box) {
    const TileRect r = clipTileRect(box);
    if (r.nx <= 0 || r.ny <= 0) {
        return 1;
    }
    const T* first = page + r.y * kTileSize + r.x;
    const T v = *first;
    const int right = r.nx - 1;
    const int bottom = (r.ny - 1) * kTileSize;
    if (first[right] != v || first[bottom] != v || first[bottom + right] != v) {
        return 0;
    }
    for (int row = 0; row < r.ny; ++row) {
        if (!rowEqualsV<T, Ops>(first + row * kTileSize, r.nx, v)) {
            return 0;
        }
    }
    return 1;
}

template <class Ops> int isUniformTile32V(const uint32_t* page, const TileRect* box) {
    noteIsaRun(Ops::kIsa);
    if (!isWholeTile(box)) {
        return isUniformBoxV<uint32_t, Ops>(page, *box);
    }
    const uint32_t v = page[0];
    for (int probe : kTileProbes32) {
        if (page[probe] != v) {
            return 0;
        }
    }
    return blocksEqual<Ops>(reinterpret_cast<const unsigned char*>(page), kTilePixels * 4,
                            Ops::set32(v))
               ? 1
               : 0;
}

template <class Ops> int isUniformTile8V(const uint8_t* page, const TileRect* box) {
    noteIsaRun(Ops::kIsa);
    if (!isWholeTile(box)) {
        return isUniformBoxV<uint8_t, Ops>(page, *box);
    }
    if (page[1] != page[0] || page[2] != page[0] || page[3] != page[0]) {
        return 0;
    }
    uint32_t v;
    std::memcpy(&v, page, 4);
    for (int probe : kTileProbes8) {
        uint32_t w;
        std::memcpy(&w, page + probe, 4);
        if (w != v) {
            return 0;
        }
    }
    return blocksEqual<Ops>(page, kTilePixels, Ops::set32(v)) ? 1 : 0;
}

template <class Ops> void installCommon(PrimitiveTable& table) {
    table.fillPixels = fillPixelsV<Ops>;
    table.fillPixelsForBlend = fillPixelsV<Ops>;
    table.fillTile = fillTileV<Ops>;
    table.isUniformTile32 = isUniformTile32V<Ops>;
    table.isUniformTile8 = isUniformTile8V<Ops>;
    table.addBlendSpan = addBlendSpanV<Ops>;
    table.addBlendColor = addBlendColorV<Ops>;
    table.overlayBlendSpan = overlayBlendSpanV<Ops>;
    table.overlayBlendColor = overlayBlendColorV<Ops>;
}

} // namespace
} // namespace Pixel
