#pragma once

#include <cstdint>

namespace Pixel {

/// Checking and repairing runs of premultiplied 32-bit pixels.
///
/// A pixel is one word with alpha A in bits 24-31 and the three colour
/// channels in bits 0-23, premultiplied: in a valid pixel no colour byte
/// exceeds A. Pixels that break the rule come from files written by other
/// programs and from arithmetic that rounded the wrong way; the paged store
/// and the memory image's buffer utilities scan for them and repair a whole
/// run with the one fix that suits what the scan found.
/// Threads: pure functions over caller memory.

/// What a scan of a run found.
enum PremultipliedProblem : int {
    PremultipliedValid = 0,        ///< every pixel valid
    PremultipliedSlightExcess = 1, ///< invalid pixels exceed their alpha by at most 2
    PremultipliedUnmultiplied = 2, ///< larger excesses, and some alpha above 0
    PremultipliedNoAlpha = 3,      ///< larger excesses and every alpha 0
};

/// Counts the pixels with a colour above their alpha and classifies the run
/// by the largest such excess and the largest alpha of the run (0..3, see
/// PremultipliedProblem). A run of count 0 or less is valid.
int scanPremultipliedAlpha(const uint32_t* pixels, int count);

/// Scans the run and applies the fix for what was found to every pixel of
/// the run, valid or not: raiseAlphaToMax for 1, premultiplyByAlpha for 2,
/// makeOpaque for 3; nothing for 0. Returns the scan result.
int repairPremultipliedAlpha(uint32_t* pixels, int count);

/// Alpha 255, colours unchanged.
constexpr uint32_t makeOpaque(uint32_t p) {
    return p | 0xff000000u;
}

/// A valid pixel unchanged; otherwise alpha becomes the largest of alpha and
/// the three colours, colours unchanged.
constexpr uint32_t raiseAlphaToMax(uint32_t p) {
    uint32_t a = p >> 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (p >> shift) & 0xffu;
        if (c > a)
            a = c;
    }
    return (p & 0x00ffffffu) | (a << 24);
}

/// Multiplies each colour by alpha in single precision: with a = A / 255 and
/// c = C / 255 (both as A x 0.003921569f), the colour becomes the truncation
/// of (a x c) x 255. Alpha 200 and red 100 give red 78; alpha is unchanged.
uint32_t premultiplyByAlpha(uint32_t p);

// Run forms over count pixels (count of 0 or less does nothing).
void makeOpaque(uint32_t* pixels, int count);
void raiseAlphaToMax(uint32_t* pixels, int count);
void premultiplyByAlpha(uint32_t* pixels, int count);

} // namespace Pixel
