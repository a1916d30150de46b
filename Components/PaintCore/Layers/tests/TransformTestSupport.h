#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;

namespace layertest {

/// Collects the paint core's diagnostics while it lives.
struct CapturedOutput {
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string text;
};

/// Writes seeded pseudo-random pixels over the box: opaque colours for 4
/// channels, bytes 1..255 for one channel (never the fill value 0).
void writeNoise(ilImage* image, const ImageBox& box, uint32_t seed);
/// The box's pixels row by row (packed 4-channel words or bytes).
std::vector<uint32_t> readBox(ilImage* image, const ImageBox& box);

} // namespace layertest
