#pragma once

// The variant table of the span routines of PaintSpans.h, the variants'
// tables and the portable reference. Private to this directory.
//
// Like the other variant files of the library, the vector files keep all their
// code in an anonymous namespace and export only their table; entries they do
// not vectorise point at the reference below, which is compiled for the
// baseline.

#include "Components/PaintCore/Pixel/PixelDispatch.h"

#include <cstdint>

namespace Pixel {

struct PaintSpanTable {
    const char* name;
    void (*weightedCopyPixels)(uint32_t* t, const uint32_t* r, const uint8_t* weights, int count);
    void (*weightedCopyPixelsUniform)(uint32_t* t, const uint32_t* r, uint8_t w, int count);
    void (*weightedCopyBytes)(uint8_t* t, const uint8_t* r, const uint8_t* weights, int count);
    void (*weightedCopyBytesUniform)(uint8_t* t, const uint8_t* r, uint8_t w, int count);
    void (*modulatePixels)(uint32_t* t, const uint32_t* s, int count);
    void (*modulatePixelsUniform)(uint32_t* t, uint32_t k, int count);
    void (*modulatePixelsByBytes)(uint32_t* t, const uint8_t* g, int count);
    void (*fillByTargetAlpha)(uint32_t* t, uint32_t c, int count);
    void (*eraseBytes)(uint8_t* t, const uint8_t* s, int count);
    void (*overBytes)(uint8_t* t, const uint8_t* s, int count);
    void (*overBytesUniform)(uint8_t* t, uint8_t g, int count);
    void (*outBytes)(uint8_t* t, const uint8_t* s, int count);
    void (*outBytesUniform)(uint8_t* t, uint8_t g, int count);
    void (*scaleBytes)(uint8_t* t, const uint8_t* g, int count);
    void (*scaleBytesUniform)(uint8_t* t, uint8_t g, int count);
    void (*strokeOpacityMix)(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count,
                             uint8_t k, uint8_t d);
    void (*paintMode1Span)(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m, float p,
                           int count);
    void (*paintMode23Span)(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m,
                            int k, int count);
    void (*paintMode4Span)(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m,
                           int k, int count);
    /// Calls served by the routines this variant implements itself.
    uint64_t (*callCount)();
};

extern const PaintSpanTable paintSpansScalar;
extern const PaintSpanTable paintSpansSse2;
extern const PaintSpanTable paintSpansSse41;
extern const PaintSpanTable paintSpansAvx2;

/// The table of a variant.
const PaintSpanTable& paintSpansOf(Isa isa);

/// The weight q of paint mode 1 for the strength p: the single-precision
/// steps of PaintSpans.h, truncated; 0 for strengths so absurd that the value
/// leaves the integer range.
int32_t paintMode1Weight(float p);

/// The portable reference of every routine (PaintSpansScalar.cpp).
namespace ScalarSpans {
void weightedCopyPixels(uint32_t* t, const uint32_t* r, const uint8_t* weights, int count);
void weightedCopyPixelsUniform(uint32_t* t, const uint32_t* r, uint8_t w, int count);
void weightedCopyBytes(uint8_t* t, const uint8_t* r, const uint8_t* weights, int count);
void weightedCopyBytesUniform(uint8_t* t, const uint8_t* r, uint8_t w, int count);
void modulatePixels(uint32_t* t, const uint32_t* s, int count);
void modulatePixelsUniform(uint32_t* t, uint32_t k, int count);
void modulatePixelsByBytes(uint32_t* t, const uint8_t* g, int count);
void fillByTargetAlpha(uint32_t* t, uint32_t c, int count);
/// The opaque-and-empty lead of fillByTargetAlpha: handles it and returns
/// the index of the first pixel to scale (count when there is none).
int fillByTargetAlphaLead(uint32_t* t, uint32_t c, int count);
void eraseBytes(uint8_t* t, const uint8_t* s, int count);
void overBytes(uint8_t* t, const uint8_t* s, int count);
void overBytesUniform(uint8_t* t, uint8_t g, int count);
void outBytes(uint8_t* t, const uint8_t* s, int count);
void outBytesUniform(uint8_t* t, uint8_t g, int count);
void scaleBytes(uint8_t* t, const uint8_t* g, int count);
void scaleBytesUniform(uint8_t* t, uint8_t g, int count);
void strokeOpacityMix(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count, uint8_t k,
                      uint8_t d);
void paintMode1Span(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m, float p,
                    int count);
void paintMode23Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                     int count);
void paintMode4Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                    int count);
} // namespace ScalarSpans

} // namespace Pixel
