#pragma once

#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <string>
#include <vector>

class ilImage;

/// Helpers of the palette tests: the program's pictures, blank images and
/// pixel comparisons, and a tool-tip sink that records what it is given.
namespace PaletteTest {

/// Points the resource loader at the program's pack (once).
void useProgramPictures();
/// A cleared 4-channel image.
ilImageRef blankImage(int32_t width, int32_t height);
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y);
/// Whether the target's w x h pixels at (x, y) equal the source's at
/// (sx, sy).
bool sameRegion(ilImage* target, int32_t x, int32_t y, ilImage* source, int32_t sx, int32_t sy,
                int32_t w, int32_t h);

/// Whether the target's pixels at (x, y) are the whole source composed
/// (premultiplied, source over) onto an opaque backdrop pixel, within one
/// step a channel.
bool composedOver(ilImage* target, int32_t x, int32_t y, ilImage* source, uint32_t backdrop);

struct ToolTip {
    int x, y, width, height;
    std::string text;
};

class ToolTipLog : public TpToolTipController {
public:
    void addToolTip(int x, int y, int width, int height, const ktString::IString& text) override {
        tips.push_back({x, y, width, height, text.toCString().asChar()});
    }
    void clearToolTips() override {
        tips.clear();
        ++clears;
    }
    std::vector<ToolTip> tips;
    int clears = 0;
};

} // namespace PaletteTest
