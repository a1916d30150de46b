/*
 * Lets layer tests capture printed diagnostics and put known pixels into a box, then read them
 * back. The write and read helpers use the same tightly packed buffer, box.nx pixels per row with
 * interleaved channels, so a test can write noise, run an operation and compare words.
 */
#include "TransformTestSupport.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

namespace layertest {

CapturedOutput::CapturedOutput() {
    setOXRPrintSink([](const char* t, void* c) { *static_cast<std::string*>(c) += t; }, &text);
}

CapturedOutput::~CapturedOutput() {
    // The sink holds the address of text, so it has to go before that member is destroyed.
    setOXRPrintSink(nullptr, nullptr);
}

void writeNoise(ilImage* image, const ImageBox& box, uint32_t seed) {
    const int32_t channels = image->getChannels();
    std::vector<uint8_t> bytes(size_t(box.nx) * size_t(box.ny) * size_t(channels));
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        uint8_t v = uint8_t(state >> 24);
        // Forcing the low bit turns 0 into 1, at the price of odd values only.
        if (channels == 1)
            v = uint8_t(v | 1);
        else if (i % 4 == 3)
            v = 255;
        bytes[i] = v;
    }
    image->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, bytes.data(), box.x, box.y, 0, box.nx,
                       box.ny, 1, nullptr);
}

std::vector<uint32_t> readBox(ilImage* image, const ImageBox& box) {
    const int32_t channels = image->getChannels();
    std::vector<uint8_t> bytes(size_t(box.nx) * size_t(box.ny) * size_t(channels));
    image->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, bytes.data(), box.x, box.y, 0, box.nx,
                      box.ny, 1, nullptr);
    std::vector<uint32_t> pixels(size_t(box.nx) * size_t(box.ny));
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (channels == 1) {
            pixels[i] = bytes[i];
            continue;
        }
        // Bytes 1, 2, 3, 255 become 0xFF030201 whatever the machine's byte order.
        const uint8_t* p = &bytes[4 * i];
        pixels[i] =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return pixels;
}

} // namespace layertest
