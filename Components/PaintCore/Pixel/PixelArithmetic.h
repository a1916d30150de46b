#pragma once

#include <cstdint>

namespace Pixel {

/// Fixed-point arithmetic shared by every blend of the paint engine.
///
/// A 32-bit pixel is one little-endian word of four 8-bit channels: channel 0
/// in bits 0-7, channel 1 in bits 8-15, channel 2 in bits 16-23 and the alpha,
/// channel 3, in bits 24-31; colours are premultiplied. The packed operations
/// work on two channels per integer multiply by splitting a word into its
/// "low pair" (word AND 0x00ff00ff: channels 0 and 2) and its "high pair"
/// ((word >> 8) AND 0x00ff00ff: channels 1 and 3), each channel in a 16-bit
/// field with room for a product of two bytes.
///
/// Products divide by 256 with floor (a shift), never by 255, so scaling by
/// 255 is not the identity: scalePacked(0xffffffff, 255, 0) is 0xfefefefe.
/// Sums saturate at 255. Every result is an exact integer result and every
/// vector implementation must reproduce it bit for bit.
///
/// The functions are pure and constexpr. The rounding-bias tables and the
/// ordered dither they carry live in `PixelDitherState` below, one record per
/// thread: a blend on a worker neither races with nor moves the dither of the
/// thread that paints the document.

inline constexpr uint32_t kLowPairMask = 0x00ff00ffu;
inline constexpr uint32_t kHighPairMask = 0xff00ff00u;

/// Alpha (bits 24-31) of a pixel word, 0..255.
constexpr uint32_t alphaOf(uint32_t p) {
    return p >> 24;
}

/// Channel j (0..3) of a pixel word.
constexpr uint32_t channelOf(uint32_t p, int j) {
    return (p >> (8 * j)) & 0xffu;
}

/// The low 8 bits of v in reverse bit order (bit 0 of the result is bit 7 of
/// v); bits 8-31 of v are ignored. Successive counters map to biases spread
/// evenly over 0..255: 0, 128, 64, 192, 32, ...
constexpr int reverseBits8(uint32_t v) {
    uint32_t x = ((v >> 4) & 0x0fu) | ((v << 4) & 0xf0u);
    x = ((x >> 2) & 0x33u) | ((x << 2) & 0xccu);
    x = ((x >> 1) & 0x55u) | ((x << 1) & 0xaau);
    return static_cast<int>(x & 0xffu);
}

/// Every channel c of p becomes (c * k + b) >> 8, where b is the bias value of
/// the channel's field (the low field of `bias` for channels 0 and 1, the high
/// field for channels 2 and 3). k is 0..256 and each bias field at most 255,
/// so no field carries into its neighbour. k = 256 returns p; k = 255 does
/// not.
constexpr uint32_t scalePacked(uint32_t p, int k, uint32_t bias) {
    const uint32_t uk = static_cast<uint32_t>(k);
    const uint32_t low = (((p & kLowPairMask) * uk + bias) >> 8) & kLowPairMask;
    const uint32_t high = (((p >> 8) & kLowPairMask) * uk + bias) & kHighPairMask;
    return low | high;
}

/// Every channel becomes min(255, a_c + b_c). The saturation uses the carry
/// bit of each field instead of per-channel comparisons.
constexpr uint32_t addSaturatePacked(uint32_t a, uint32_t b) {
    // Channels 0 and 2 sum in bits 0-8 and 16-24; channels 1 and 3, shifted
    // down by one, sum in bits 7-15 and 23-31 so that their carries land in
    // bits 15 and 31.
    uint32_t low = (a & kLowPairMask) + (b & kLowPairMask);
    uint32_t high = ((a >> 1) & 0x7f807f80u) + ((b >> 1) & 0x7f807f80u);
    if (low & 0x00000100u)
        low = (low & ~0x000001ffu) | 0x000000ffu;
    if (high & 0x00008000u)
        high = (high & ~0x0000ff80u) | 0x00007f80u;
    if (low & 0x01000000u)
        low = (low & ~0x01ff0000u) | 0x00ff0000u;
    if (high & 0x80000000u)
        high = (high & ~0xff800000u) | 0x7f800000u;
    return low | (high << 1);
}

namespace PixelArithmeticDetail {
/// Replaces each 16-bit field of v that has bit 14 or 15 set by 0x3fff.
constexpr uint32_t saturateFields14(uint32_t v) {
    if (v & 0x0000c000u)
        v = (v & 0xffff0000u) | 0x00003fffu;
    if (v & 0xc0000000u)
        v = (v & 0x0000ffffu) | 0x3fff0000u;
    return v;
}
} // namespace PixelArithmeticDetail

/// Weighted sum with a 14-bit intermediate per channel: every channel becomes
/// min(16383, floor(a_c * ka / 4) + floor(b_c * kb / 4) + b) >> 6, b being the
/// bias of the channel's field (in units of 1/64 of a channel step). ka and kb
/// are 0..256.
constexpr uint32_t mixPacked(uint32_t a, int ka, uint32_t b, int kb, uint32_t bias) {
    const uint32_t uka = static_cast<uint32_t>(ka);
    const uint32_t ukb = static_cast<uint32_t>(kb);
    // The shift by 2 moves two bits of the high field into the low one; the
    // 0x3fff3fff mask drops them so each field holds floor(c * k / 4).
    const uint32_t la = (((a & kLowPairMask) * uka) >> 2) & 0x3fff3fffu;
    const uint32_t lb = (((b & kLowPairMask) * ukb) >> 2) & 0x3fff3fffu;
    const uint32_t ha = ((((a & kHighPairMask) >> 8) * uka) >> 2) & 0x3fff3fffu;
    const uint32_t hb = ((((b & kHighPairMask) >> 8) * ukb) >> 2) & 0x3fff3fffu;
    const uint32_t low = PixelArithmeticDetail::saturateFields14(la + lb + bias);
    const uint32_t high = PixelArithmeticDetail::saturateFields14(ha + hb + bias);
    return ((low >> 6) & kLowPairMask) | ((high << 2) & kHighPairMask);
}

/// u + v, or 255 when the sum is 256 or more.
constexpr uint8_t addSaturateByte(uint8_t u, uint8_t v) {
    const uint32_t sum = static_cast<uint32_t>(u) + v;
    return static_cast<uint8_t>((sum & 0x100u) ? 0xffu : sum);
}

/// Narrows a 16-bit fixed-point sum: v >> 8 when v is below 65536, else 255.
constexpr uint8_t narrowSaturate16(uint32_t v) {
    return static_cast<uint8_t>((v & 0xffff0000u) ? 0xffu : (v >> 8));
}

/// An 8-bit sample as the pixel word whose alpha is the sample and whose
/// colours are 0.
constexpr uint32_t toTopByte(uint32_t v) {
    return v << 24;
}

/// ((v * k + bias) >> 8) AND 0xff placed in bits 24-31: the product of a
/// sample with a weight as the alpha of an otherwise black pixel.
constexpr uint32_t topByteProduct(uint32_t v, int k, uint32_t bias) {
    return ((v * static_cast<uint32_t>(k) + bias) << 16) & 0xff000000u;
}

/// Writes a result r into a pixel d under a channel-write mask: the bits
/// where the mask is 0 keep the pixel's value.
constexpr uint32_t mergeUnderWriteMask(uint32_t d, uint32_t r, uint32_t writeMask) {
    return (d & ~writeMask) | (r & writeMask);
}

/// Slots of the three rounding-bias tables. Slots 0-2 are constants; slot 3
/// holds the current dither value and is rewritten at the entry of every
/// blend kernel.
enum BiasSlot : int {
    kBiasTruncate = 0,
    kBiasHalf = 1,
    kBiasRoundUp = 2,
    kBiasDither = 3,
};

/// Bias words for the dither value D (0..255). The mix form is in units of
/// 1/64 of a step (D >> 2 in each field) because mixPacked sums quarters of
/// the products.
constexpr uint32_t scaleBiasForDither(int d) {
    return static_cast<uint32_t>(d) | (static_cast<uint32_t>(d) << 16);
}
constexpr uint32_t mixBiasForDither(int d) {
    return (scaleBiasForDither(d) >> 2) & 0x3fff3fffu;
}

/// Pick-up rate k (0..4096, in 1/4096) of the colour that paint modes 2 and
/// 3 carry along a stroke, from the mode parameter p (0..1):
/// u = p * 0.64 + 0.01, v = u^0.03, w = 1 - v, k = w * 4096 truncated, every
/// step rounded to single precision with single-precision constants. The
/// default p = 0.8 gives 79; p = 0 gives 528, 0.5 gives 133, 1 gives 52.
int paintMode23Rate(float p);

/// Pick-up rate k of paint mode 4: w = 1 - p in single precision, at least
/// 0.05 (as a float), k = w * 4096 truncated; p of 0.95 or more gives 204.
int paintMode4Rate(float p);

/// Dither and rounding-bias state of one thread.
///
/// `ditherCounter` moves on only after a blend actually used the dither
/// (`ditherUsed`), so the sequence of dither values depends only on the number
/// of dithered rectangle copies. A stroke starts the sequence afresh
/// (startStrokeDither()), and the view's redraws run inside a
/// `DitherStateScope`, so a stroke blends with the same values whether the
/// screen was redrawn a hundred times meanwhile (a live session) or never (a
/// recording played without a window).
struct PixelDitherState {
    uint32_t ditherCounter = 0;
    int ditherUsed = 0;
    uint32_t scaleBiasTable[4] = {0, 0x007f007fu, 0x00ff00ffu, 0};
    uint32_t mixBiasTable[4] = {0, 0x001f001fu, 0x003f003fu, 0};
    uint32_t byteBiasTable[4] = {0, 0x7fu, 0xffu, 0};
};

/// The record of the calling thread.
extern thread_local PixelDitherState pixelDither;

/// Back to the state at thread start (counter 0, flag clear, slot 3 zero).
void resetPixelDitherState();

/// The state a stroke starts from: the tables as at thread start and the
/// counter at 1, so that its first blend takes D = 128 (the start value 0
/// would truncate every product of that blend, and a full dab would stop
/// one step short of opaque).
void startStrokeDither();

/// Keeps the calling thread's dither state as it was at construction: work
/// that only shows the picture (a redraw, a preview) blends inside one, so
/// the values the document's own blends take do not depend on how often the
/// screen was drawn.
class DitherStateScope {
public:
    DitherStateScope() : saved_(pixelDither) {}
    ~DitherStateScope() { pixelDither = saved_; }
    DitherStateScope(const DitherStateScope&) = delete;
    DitherStateScope& operator=(const DitherStateScope&) = delete;

private:
    PixelDitherState saved_;
};

/// D = reverseBits8(ditherCounter), without touching the flag.
inline int currentDitherValue() {
    return reverseBits8(pixelDither.ditherCounter);
}

/// D, marking the dither as used (the paint modes and the masked colour
/// blends take it this way).
inline int takeDitherValue() {
    pixelDither.ditherUsed = 1;
    return currentDitherValue();
}

/// Moves the dither on at the start of a rectangle copy: when the previous
/// copy used it the counter advances by one, and by one more when the new
/// value is a multiple of 64, so D is never 0..3 once the counter has moved.
/// The flag is cleared either way.
inline void advanceDitherCounter() {
    if (pixelDither.ditherUsed != 0) {
        pixelDither.ditherCounter += 1;
        if ((pixelDither.ditherCounter & 0x3fu) == 0)
            pixelDither.ditherCounter += 1;
    }
    pixelDither.ditherUsed = 0;
}

/// Table reads by slot (0..3). Reading slot 3 marks the dither as used.
inline uint32_t scaleBias(int slot) {
    if (slot == kBiasDither)
        pixelDither.ditherUsed = 1;
    return pixelDither.scaleBiasTable[slot & 3];
}
inline uint32_t mixBias(int slot) {
    if (slot == kBiasDither)
        pixelDither.ditherUsed = 1;
    return pixelDither.mixBiasTable[slot & 3];
}
inline uint32_t byteBias(int slot) {
    if (slot == kBiasDither)
        pixelDither.ditherUsed = 1;
    return pixelDither.byteBiasTable[slot & 3];
}

/// Kernel entry: store the dither value of the current counter into slot 3
/// of the word tables (scale and mix), of the byte table, or of all three.
inline void storeDitherWordBiases() {
    const int d = currentDitherValue();
    pixelDither.scaleBiasTable[kBiasDither] = scaleBiasForDither(d);
    pixelDither.mixBiasTable[kBiasDither] = mixBiasForDither(d);
}
inline void storeDitherByteBias() {
    pixelDither.byteBiasTable[kBiasDither] = static_cast<uint32_t>(currentDitherValue());
}
inline void storeDitherAllBiases() {
    storeDitherWordBiases();
    storeDitherByteBias();
}

} // namespace Pixel
