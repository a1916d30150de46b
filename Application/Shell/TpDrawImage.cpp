/*
 * Presents a caller's pixel buffer as an interleaved four-channel image with 8-bit channels, and
 * offers short forms of `drawText`. Both short forms pass the same fixed trailing options, so they
 * differ only in what they draw or measure.
 */
#include "Application/Shell/TpDrawImage.h"

#include "Components/PaintCore/Memory/ilPixelTypes.h"

// Linked to the base class's node, so walking the chain from here reaches the memory image type.
const ilTypeNode TpDrawImage::typeNode = {"DrawBuffer Image", &ilDKMemoryImg::typeNode};

TpDrawImage::TpDrawImage(void* pixels, int32_t width, int32_t height)
    : ilDKMemoryImg(pixels, ilSize(width, height, 1, 4), DataType::UChar,
                    DimensionOrder::Interleaved),
      width_(width), height_(height) {}

TpDrawImage::~TpDrawImage() = default;

const char* TpDrawImage::getTypeName() const {
    return typeNode.key;
}

const ilTypeNode* TpDrawImage::getTypeChain() const {
    return &typeNode;
}

TpDrawRect TpDrawImage::measureTextSimple(const ktString::IString& text, float size,
                                          const ktString::IString& fontName) {
    TpDrawRect out;
    // Measuring runs the same `drawText` as drawing, at the origin and with a null colour, and
    // takes the rectangle it reports.
    drawText(text, 0, 0, size, nullptr, 0, &fontName, &out, false, false, false, false, 0);
    return out;
}

void TpDrawImage::drawTextSimple(const ktString::IString& text, float x, float y, float size,
                                 const ktColor* color, int32_t alignment,
                                 const ktString::IString* fontName, TpDrawRect* out) {
    drawText(text, x, y, size, color, alignment, fontName, out, false, false, false, false, 0);
}
