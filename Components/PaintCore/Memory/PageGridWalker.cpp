/*
 * Walks the pages of a regular grid that cover an image box, x fastest, then y, z and blocks of
 * channels. The setters store their values and set needsSetup_; the following next or count turns
 * them into first origins, steps and ends through setup. Each successful next leaves the page's
 * origin in x, y, z and channelBlock, so next must be called before these are read. A setter
 * called midway makes the walk start over.
 */
#include "Components/PaintCore/Memory/PageGridWalker.h"

#include "Components/PaintCore/Memory/PixelLayout.h"

PageGridWalker::PageGridWalker(const ImageBox& box, int32_t px, int32_t py, int32_t pz, int32_t pc,
                               int32_t channels, const PixelLayout* layout, bool noAlign) {
    setPageSize(px, py, pz, pc);
    setRange(box, channels, layout, noAlign);
}

PageGridWalker::PageGridWalker(const ImageBox& box, int32_t channels, const PixelLayout* layout,
                               bool noAlign) {
    setRange(box, channels, layout, noAlign);
}

void PageGridWalker::setPageSize(int32_t px, int32_t py, int32_t pz, int32_t pc) {
    pageX_ = px;
    pageY_ = py;
    pageZ_ = pz;
    pageC_ = pc;
    needsSetup_ = true;
}

void PageGridWalker::setRange(const ImageBox& box, int32_t channels, const PixelLayout* layout,
                              bool noAlign) {
    originX_ = box.x;
    originY_ = box.y;
    originZ_ = box.z;
    boxEndX_ = box.x + box.nx;
    boxEndY_ = box.y + box.ny;
    boxEndZ_ = box.z + box.nz;
    selectedList_ = nullptr;
    selectedCount_ = 0;
    if (layout && layout->channelList) {
        selectedCount_ = layout->channels;
        // Only the pointer is kept, and it is read again during the walk, so the list must outlive
        // it.
        selectedList_ = layout->channelList;
    } else if (layout) {
        // A layout of 0 channels stands for all of the image's channels.
        channelFrom_ = layout->firstChannel;
        channelTo_ = layout->firstChannel + (layout->channels ? layout->channels : channels);
    } else {
        channelFrom_ = 0;
        channelTo_ = channels;
    }
    noAlign_ = noAlign;
    needsSetup_ = true;
}

void PageGridWalker::setMargins(int32_t mx, int32_t my, int32_t mz, bool keepEnd) {
    marginX_ = mx;
    marginY_ = my;
    marginZ_ = mz;
    keepEnd_ = keepEnd;
    needsSetup_ = true;
}

namespace {

// Rounds down to the grid, also below zero, then steps back by the margin. With step 60 and margin
// 2, origin 130 gives 120 - 2 = 118, and origin -5 has its remainder raised to 55, giving -60 - 2
// = -62.
int32_t firstOrigin(int32_t origin, int32_t step, int32_t margin, bool noAlign) {
    int32_t r = 0;
    if (!noAlign) {
        r = origin % step;
        if (r < 0)
            r += step;
    }
    return origin - r - margin;
}

int32_t pagesAlong(int32_t first, int32_t end, int32_t step) {
    return end > first ? (end - first - 1) / step + 1 : 0;
}

} // namespace

bool PageGridWalker::setup() {
    setupOk_ = false;
    pageCount_ = 0;
    if (originX_ >= boxEndX_ || originY_ >= boxEndY_ || originZ_ >= boxEndZ_)
        return false;
    const int32_t pc = pageC_ > 0 ? pageC_ : 1;
    int32_t from = channelFrom_, to = channelTo_;
    if (selectedList_) {
        // The range runs from the lowest to the highest block with a selected channel: with pc 4,
        // channels 5 and 9 give 4 to 12. Negative entries are skipped; an empty list or one of
        // negatives alone leaves to <= from and ends the setup.
        from = selectedCount_ > 0 ? 0x7fffffff : 0;
        to = 0;
        for (int32_t i = 0; i < selectedCount_; ++i) {
            int32_t v = selectedList_[i];
            if (v < 0)
                continue;
            int32_t block = v - v % pc;
            if (block < from)
                from = block;
            if (block + pc > to)
                to = block + pc;
        }
        if (to <= from)
            return false;
    }
    // Neighbouring pages overlap by both margins, so a 64-wide page with margin 2 advances by 60.
    // Margins that use up the page are refused, which also keeps the divisions by the step valid.
    stepX_ = pageX_ - 2 * marginX_;
    stepY_ = pageY_ - 2 * marginY_;
    stepZ_ = pageZ_ - 2 * marginZ_;
    if (stepX_ <= 0 || stepY_ <= 0 || stepZ_ <= 0)
        return false;
    firstX_ = firstOrigin(originX_, stepX_, marginX_, noAlign_);
    firstY_ = firstOrigin(originY_, stepY_, marginY_, noAlign_);
    firstZ_ = firstOrigin(originZ_, stepZ_, marginZ_, noAlign_);
    firstC_ = noAlign_ ? from : from - from % pc;
    endX_ = boxEndX_;
    endY_ = boxEndY_;
    endZ_ = boxEndZ_;
    // Without keepEnd_ a page that reaches the box only with its leading margin is dropped. For a
    // box from 130 to 180 with step 60 and margin 2, the end becomes 178 and only page 118
    // remains; with keepEnd_ page 178 is walked too.
    if (!keepEnd_) {
        endX_ -= marginX_;
        endY_ -= marginY_;
        endZ_ -= marginZ_;
    }
    endC_ = to;
    pageCount_ = pagesAlong(firstX_, endX_, stepX_) * pagesAlong(firstY_, endY_, stepY_) *
                 pagesAlong(firstZ_, endZ_, stepZ_) * pagesAlong(firstC_, endC_, pc);

    // The position starts one step before the first page, because next advances before it returns.
    x = firstX_ - stepX_;
    y = firstY_;
    z = firstZ_;
    channelBlock = firstC_ - pc;
    if (!advanceChannelBlock())
        return false;
    setupOk_ = firstX_ < endX_ && firstY_ < endY_ && firstZ_ < endZ_;
    return setupOk_;
}

int32_t PageGridWalker::count() {
    // needsSetup_ stays set, so the first next sets up again and a count made before the walk
    // skips no page. Once the walk has ended the result is 0.
    if (needsSetup_)
        setup();
    return setupOk_ ? pageCount_ : 0;
}

bool PageGridWalker::next() {
    if (needsSetup_) {
        // Cleared before setup, so a range that failed is not tried again until a setter changes
        // something.
        needsSetup_ = false;
        if (!setup())
            return false;
    }
    if (!setupOk_)
        return false;
    x += stepX_;
    if (x < endX_)
        return true;
    x = firstX_;
    y += stepY_;
    if (y < endY_)
        return true;
    y = firstY_;
    z += stepZ_;
    if (z < endZ_)
        return true;
    z = firstZ_;
    if (advanceChannelBlock())
        return true;
    setupOk_ = false;
    return false;
}

bool PageGridWalker::advanceChannelBlock() {
    const int32_t pc = pageC_ > 0 ? pageC_ : 1;
    for (;;) {
        channelBlock += pc;
        if (channelBlock >= endC_)
            return false;
        if (!selectedList_)
            return true;
        // Blocks without a selected channel are passed over: with pc 4 and channels 1 and 9, block
        // 0 is followed by block 8.
        for (int32_t i = 0; i < selectedCount_; ++i) {
            int32_t v = selectedList_[i];
            if (v >= channelBlock && v < channelBlock + pc)
                return true;
        }
    }
}
