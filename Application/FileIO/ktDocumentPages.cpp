#include "Application/FileIO/ktDocumentPages.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <new>
#include <utility>

ktDocumentPages::ktDocumentPages(int32_t x, int32_t y) : x_(x), y_(y) {}

ktDocumentPages::~ktDocumentPages() = default;

bool ktDocumentPages::begin(int32_t width, int32_t height, int32_t channels,
                            ktString::CString& error) {
    // The same checks, in the same words, as a document image of that size.
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (channels != 1 && channels != 4) {
        error.format("images of %d channels are not supported", channels);
        return false;
    }
    if (width <= 0 || height <= 0) {
        error.format("an image of %d x %d pixels holds no pixels", width, height);
        return false;
    }
    if (!limits.fits(width, height)) {
        error.format("an image of %d x %d pixels is larger than the largest allowed (%d pixels a "
                     "side, %lld pixels)",
                     width, height, limits.maxSide, static_cast<long long>(limits.maxPixels));
        return false;
    }
    // Every row of the band is written before the band goes into the
    // pages: the memory needs no clearing first.
    band_.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(channels) *
                                           size_t(std::min<int32_t>(height, kSmartPageSize))]);
    if (!band_) {
        error.format("not enough memory for an image of %d x %d pixels", width, height);
        return false;
    }
    image_ = ilImageRef(new ilSmartImage(channels == 1 ? zeroPixelGrey : zeroPixelRGBA));
    width_ = width;
    height_ = height;
    channels_ = channels;
    finished_ = false;
    bandLow_ = bandHigh_ = height;
    nextRow_ = height - 1;
    return true;
}

bool ktDocumentPages::flushBand() {
    if (bandHigh_ <= bandLow_)
        return true;
    const int32_t y = y_ + bandLow_, rows = bandHigh_ - bandLow_;
    const bool ok = image_->writeRegion(x_, y, 0, width_, rows, 1, band_.get(), x_, y, 0, width_,
                                        rows, 1, nullptr) == 0;
    bandHigh_ = bandLow_;
    return ok;
}

uint8_t* ktDocumentPages::row(int32_t r) {
    if (!image_ || finished_ || r != nextRow_ || r < 0)
        return nullptr;
    if (r < bandLow_) {
        if (!flushBand())
            return nullptr;
        // The page row of the stack that holds row r: its rows go into the
        // pages together.
        const int64_t placed = int64_t(y_) + r;
        const int64_t pageBottom =
            placed - (((placed % kSmartPageSize) + kSmartPageSize) % kSmartPageSize);
        bandLow_ = int32_t(std::max<int64_t>(0, pageBottom - y_));
        bandHigh_ = r + 1;
    }
    --nextRow_;
    return band_.get() + size_t(r - bandLow_) * size_t(width_) * size_t(channels_);
}

bool ktDocumentPages::finish(ktString::CString& error) {
    if (!image_ || nextRow_ != -1) {
        error = "the image's rows were not all read";
        return false;
    }
    if (!flushBand()) {
        error.format("not enough memory for the pages of an image of %d x %d pixels", width_,
                     height_);
        return false;
    }
    finished_ = true;
    // The band is not needed again.
    band_.reset();
    return true;
}

ilImage* ktDocumentPages::image() const {
    return finished_ ? image_.get() : nullptr;
}

ilImageRef ktDocumentPages::shareImage() const {
    if (!finished_)
        return ilImageRef();
    // An image made like a smart image follows it: every page looked up is
    // shared with it. All of them are looked up, then the image stands
    // alone, holding its own references to the shared pages.
    auto* pages = static_cast<ilSmartImage*>(image_.get());
    auto* shared = new ilSmartImage(pages);
    ilImageRef out(shared);
    shared->bindAllPages();
    shared->setSource(nullptr);
    shared->writtenBox = pages->writtenBox;
    return out;
}

bool ktDocumentPages::toImage(ktDocumentImage& out, ktString::CString& error) const {
    ktDocumentImage image;
    if (!finished_) {
        error = "the image's pages are not complete";
        return false;
    }
    if (!image.allocate(width_, height_, channels_, error))
        return false;
    if (image_->readRegion(x_, y_, 0, width_, height_, 1, image.pixels.data(), x_, y_, 0, width_,
                           height_, 1, nullptr) != 0) {
        error = "the pixels of a layer cannot be read";
        return false;
    }
    image.x = x_;
    image.y = y_;
    out = std::move(image);
    return true;
}
