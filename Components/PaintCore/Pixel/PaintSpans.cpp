// Entry points of the span routines: each call goes to the table of the
// variant that the pixel library's one switch has chosen.

#include "Components/PaintCore/Pixel/PaintSpans.h"

#include "Components/PaintCore/Pixel/PaintSpansPrivate.h"

namespace Pixel {

// Maps an instruction set to its table. Scalar leaves the switch by break, so a value outside the
// four cases gets the portable table as well.
const PaintSpanTable& paintSpansOf(Isa isa) {
    switch (isa) {
    case Isa::Sse2:
        return paintSpansSse2;
    case Isa::Sse41:
        return paintSpansSse41;
    case Isa::Avx2:
        return paintSpansAvx2;
    case Isa::Scalar:
        break;
    }
    return paintSpansScalar;
}

namespace {
// Looks the table up on every call, so the entry points follow whatever activeIsa() returns at
// that moment and hold no pointer of their own.
const PaintSpanTable& active() {
    return paintSpansOf(activeIsa());
}
} // namespace

void weightedCopyPixels(uint32_t* t, const uint32_t* r, const uint8_t* weights, int count) {
    active().weightedCopyPixels(t, r, weights, count);
}
void weightedCopyPixelsUniform(uint32_t* t, const uint32_t* r, uint8_t w, int count) {
    active().weightedCopyPixelsUniform(t, r, w, count);
}
void weightedCopyBytes(uint8_t* t, const uint8_t* r, const uint8_t* weights, int count) {
    active().weightedCopyBytes(t, r, weights, count);
}
void weightedCopyBytesUniform(uint8_t* t, const uint8_t* r, uint8_t w, int count) {
    active().weightedCopyBytesUniform(t, r, w, count);
}
void modulatePixels(uint32_t* t, const uint32_t* s, int count) {
    active().modulatePixels(t, s, count);
}
void modulatePixelsUniform(uint32_t* t, uint32_t k, int count) {
    active().modulatePixelsUniform(t, k, count);
}
void modulatePixelsByBytes(uint32_t* t, const uint8_t* g, int count) {
    active().modulatePixelsByBytes(t, g, count);
}
// The result depends on where the row starts, because the unscaled lead begins afresh with each
// call. An opaque pixel in the lead takes c exactly, while one after a translucent pixel is scaled
// and turns a channel of 255 into 254. Splitting a row into two calls can therefore change pixels.
void fillByTargetAlpha(uint32_t* t, uint32_t c, int count) {
    active().fillByTargetAlpha(t, c, count);
}
void eraseBytes(uint8_t* t, const uint8_t* s, int count) {
    active().eraseBytes(t, s, count);
}
void overBytes(uint8_t* t, const uint8_t* s, int count) {
    active().overBytes(t, s, count);
}
void overBytesUniform(uint8_t* t, uint8_t g, int count) {
    active().overBytesUniform(t, g, count);
}
void outBytes(uint8_t* t, const uint8_t* s, int count) {
    active().outBytes(t, s, count);
}
void outBytesUniform(uint8_t* t, uint8_t g, int count) {
    active().outBytesUniform(t, g, count);
}
void scaleBytes(uint8_t* t, const uint8_t* g, int count) {
    active().scaleBytes(t, g, count);
}
void scaleBytesUniform(uint8_t* t, uint8_t g, int count) {
    active().scaleBytesUniform(t, g, count);
}
void strokeOpacityMix(uint32_t* t, uint32_t* a, uint32_t c, const uint8_t* m, int count, uint8_t k,
                      uint8_t d) {
    active().strokeOpacityMix(t, a, c, m, count, k, d);
}
void paintMode1Span(uint32_t* t, uint32_t* a, const uint32_t* s, const uint8_t* m, float p,
                    int count) {
    active().paintMode1Span(t, a, s, m, p, count);
}
void paintMode23Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                     int count) {
    active().paintMode23Span(t, a, s, b, m, k, count);
}
// Unlike the spans of modes 2 and 3, this one writes b, t and a just where the mask is not 0; s is
// written for every pixel.
void paintMode4Span(uint32_t* t, uint32_t* a, uint32_t* s, uint32_t* b, const uint8_t* m, int k,
                    int count) {
    active().paintMode4Span(t, a, s, b, m, k, count);
}

// Reads the counter of the table active now, so compare two readings only while the variant stays
// the same. In the scalar table the byte routines do not count.
uint64_t paintSpanCallCount() {
    return active().callCount();
}
const char* paintSpanVariantName() {
    return active().name;
}

} // namespace Pixel
