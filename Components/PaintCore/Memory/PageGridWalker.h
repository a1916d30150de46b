#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"

struct PixelLayout;

/// Enumerates the origins of the pages of a page grid that cover a box,
/// x fastest, then y, then z, then blocks of channels, honouring page
/// margins (pages overlap by twice the margin) and a channel selection.
/// A value record; the layout's channel list must outlive the walk.
class PageGridWalker {
public:
    PageGridWalker(const ImageBox& box, int32_t pageX, int32_t pageY, int32_t pageZ, int32_t pageC,
                   int32_t channels, const PixelLayout* layout, bool noAlign);
    /// Page size left to setPageSize.
    PageGridWalker(const ImageBox& box, int32_t channels, const PixelLayout* layout, bool noAlign);

    void setPageSize(int32_t x, int32_t y, int32_t z, int32_t c);
    void setRange(const ImageBox& box, int32_t channels, const PixelLayout* layout, bool noAlign);
    /// keepEnd: the end is not reduced by the margin.
    void setMargins(int32_t mx, int32_t my, int32_t mz, bool keepEnd);

    /// Upper bound of the pages `next` yields (blocks skipped because of a
    /// channel list are counted); 0 when there is nothing to walk.
    int32_t count();
    /// Advances to the next page; true while (x, y, z, channelBlock) names one.
    bool next();

    int32_t x = 0, y = 0, z = 0;
    int32_t channelBlock = 0;

private:
    bool setup();
    bool advanceChannelBlock();

    int32_t pageX_ = 0, pageY_ = 0, pageZ_ = 0, pageC_ = 1;
    int32_t firstX_ = 0, firstY_ = 0, firstZ_ = 0, firstC_ = 0;
    int32_t endX_ = 0, endY_ = 0, endZ_ = 0, endC_ = 0;
    int32_t selectedCount_ = 0;
    const int32_t* selectedList_ = nullptr;
    int32_t stepX_ = 0, stepY_ = 0, stepZ_ = 0;
    int32_t marginX_ = 0, marginY_ = 0, marginZ_ = 0;
    int32_t originX_ = 0, originY_ = 0, originZ_ = 0;
    int32_t boxEndX_ = 0, boxEndY_ = 0, boxEndZ_ = 0;
    int32_t channelFrom_ = 0, channelTo_ = 0;
    bool keepEnd_ = true;
    bool noAlign_ = false;
    bool needsSetup_ = true;
    bool setupOk_ = false;
    int32_t pageCount_ = 0;
};
