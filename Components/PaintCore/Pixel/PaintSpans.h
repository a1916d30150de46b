#pragma once

#include <cstdint>

namespace Pixel {

/// The row workers of the blend dispatcher that BlendSpans.h does not hold:
/// weighted copies of the restore mode, channel products, the opaque-lead
/// fill by target alpha, the 8-bit coverage operations, and the span routines
/// of the paint modes and of stroke opacity, which keep 16 bits per channel
/// in two images.
///
/// Each routine handles one row of `count` pixels (at least 1) from the given
/// addresses and keeps no state. Notation, per pixel and per channel j of a
/// 32-bit word: t the target pixel (or byte) before the call, s the source
/// pixel, r the restore pixel, m the mask byte, A(p) the alpha of p (bits
/// 24-31). Products are taken on the full values and every shift truncates.
///
/// Split 16-bit pixels: a target pixel t with the pixel a of its low-byte
/// plane (the stroke image) holds T = t_j * 256 + a_j per channel; the colour
/// carried along a stroke is S = s_j * 256 + b_j, its high byte in the source
/// pixel s and its low byte in the stamp-buffer pixel b. A routine that writes
/// such a value V stores V >> 8 in the first image and V AND 0xff in the
/// second.
///
/// The 32-bit routines run on the instruction set of the pixel library's one
/// variant switch (PixelDispatch.h) and give the same bits on every variant;
/// the 8-bit routines are plain byte loops.
/// Threads: any; no state.

// ---------------------------------------------------------------- restore mode

/// w = weights[i]: 0 leaves t, 255 sets t = r, otherwise
/// (r_j * w + t_j * (256 - w)) >> 8.
void weightedCopyPixels(uint32_t* t, const uint32_t* r, const uint8_t* weights, int count);
/// The same with one weight for the row: 255 copies the row of r, 0 writes
/// nothing.
void weightedCopyPixelsUniform(uint32_t* t, const uint32_t* r, uint8_t w, int count);
/// weightedCopyPixels on bytes.
void weightedCopyBytes(uint8_t* t, const uint8_t* r, const uint8_t* weights, int count);
/// weightedCopyPixelsUniform on bytes.
void weightedCopyBytesUniform(uint8_t* t, const uint8_t* r, uint8_t w, int count);

// ------------------------------------------------------------- channel products

/// s = 0xffffffff leaves t; otherwise every channel (t_j * s_j) >> 8.
void modulatePixels(uint32_t* t, const uint32_t* s, int count);
/// k = 0xffffffff writes nothing; otherwise every channel (t_j * k_j) >> 8.
void modulatePixelsUniform(uint32_t* t, uint32_t k, int count);
/// g = 255 leaves t; otherwise every channel (t_j * g) >> 8.
void modulatePixelsByBytes(uint32_t* t, const uint8_t* g, int count);

/// Every pixel becomes c scaled by its own alpha, (c_j * A(t)) >> 8, except
/// the lead of the row: as long as each pixel from the start is either the
/// word 0 (kept) or opaque (set to c exactly), nothing is scaled. From the
/// first pixel that is neither on, every pixel is scaled, opaque ones too.
void fillByTargetAlpha(uint32_t* t, uint32_t c, int count);

// ------------------------------------------------------------------ 8-bit rows

/// s = 255 gives 0, otherwise (t * (256 - s)) >> 8.
void eraseBytes(uint8_t* t, const uint8_t* s, int count);
/// s = 255 gives 255; t = 0 gives s; otherwise s + ((t * (256 - s)) >> 8).
void overBytes(uint8_t* t, const uint8_t* s, int count);
/// t = 0 gives g; otherwise g + ((t * (256 - g)) >> 8). The dispatcher
/// handles g = 0 and g = 255 itself.
void overBytesUniform(uint8_t* t, uint8_t g, int count);
/// t = 255 gives 0, otherwise ((256 - t) * s) >> 8.
void outBytes(uint8_t* t, const uint8_t* s, int count);
/// g = 0 sets the whole row to 0; otherwise outBytes with s = g.
void outBytesUniform(uint8_t* t, uint8_t g, int count);
/// g = 255 leaves t; otherwise (t * g) >> 8.
void scaleBytes(uint8_t* t, const uint8_t* g, int count);
/// g = 255 writes nothing; otherwise (t * g) >> 8.
void scaleBytesUniform(uint8_t* t, uint8_t g, int count);

// ---------------------------------------------------------- split 16-bit paths

/// One colour painted into the 16-bit target (t with its low plane a),
/// every pixel rewritten, also where m is 0. Per channel, with the colour
/// C = c_j * 256 + d (the dither value fills the low byte), W = m * k and
/// T as above: R = min(65535, floor(T * (65535 - W) / 65536) +
/// floor(W * C / 65536)). Where W is 0 the value drifts one step down:
/// 0xff00 becomes 0xfeff, 0 stays 0.
void strokeOpacityMix(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count, uint8_t k,
                      uint8_t d);

/// Paint mode 1, the darkening deposit of the colour s[0] (read once), in
/// single precision. With q = trunc(((p * 0.9 + 0.1) * 0.25) * 255 + 0.5)
/// (6, 35 and 64 for p = 0, 0.5 and 1), C_j = s0_j / 255 and, for each pixel
/// whose mask byte is not 0: f_j = T_j / 65535, A = f_3,
/// X_j = min(C_j * A, f_j) + (1 - A) * C_j, w = ((m * q) AND 0xffff) / 65535,
/// Y_j = X_j * w + (1 - w) * f_j, and the value Y_j * 65535 rounded to the
/// nearest integer (ties to even) with bit 0 cleared is written back. Every
/// step is rounded to single precision; the divisions are products with the
/// single-precision constants 1/255 and 1/65535. Pixels with m = 0 are left
/// alone.
void paintMode1Span(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m, float p,
                    int count);

/// Paint modes 2 and 3: the carried colour S is deposited through the mask
/// and picks up canvas colour at the rate k (0..4096, in 1/4096). With
/// K = ((k * 4095) >> 12) * 16, Kc = 65535 - K and M = m * 256, per channel:
/// R = T where m is 0, else floor(S * M / 65536) + floor(T * (65536 - M) /
/// 65536); S2 = floor(S * Kc / 65536) + floor(T * K / 65536). All four images
/// are written for every pixel (the carried colour moves also where m is 0).
void paintMode23Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                     int count);

/// Paint mode 4: a slow pick-up followed by a darkening deposit. With
/// c = ((k * 128) mod 2^32) >> 12 and cc = 4096 - c (32-bit arithmetic), per
/// channel: P = min(65535, (T * c + S * cc) >> 12), U = (T * 65520) >> 16.
/// s takes the high bytes of P for every pixel. Where m is not 0, with
/// C_j = P_j >> 8 and A = U_3: X_j = (min(U_j * 256 + 127, C_j * A + 127) +
/// (65535 - A) * C_j) >> 8; when X_3 < A every X_j becomes
/// (X_j * C_3 + U_j * (255 - C_3)) >> 8; w = m * 64 and
/// R_j = w * X_j + (65535 - w) * U_j (32-bit); t_j = R_j >> 24,
/// a_j = (R_j >> 16) AND 0xff, b_j = P_j AND 0xff.
void paintMode4Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                    int count);

/// How many calls the active variant of these routines has served (proof
/// for tests that a pinned variant really ran), and its name.
uint64_t paintSpanCallCount();
const char* paintSpanVariantName();

} // namespace Pixel
