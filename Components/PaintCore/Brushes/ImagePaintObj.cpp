#include "Components/PaintCore/Brushes/ImagePaintObj.h"

#include <algorithm>
#include <vector>

#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

namespace {

/// Sources with a smaller side above this keep only themselves.
constexpr int32_t kMaxReducedSide = 512;

/// How many reduced sizes a smaller side of m gives: the halvings of m that
/// stay at or above 4, and at least one.
int32_t sizeSteps(int32_t m) {
    int32_t n = 0;
    while ((m >> n) >= 4)
        ++n;
    return std::max(n, int32_t(1));
}

} // namespace

ImagePaintObj::ImagePaintObj(ilImage* image) {
    setImage(image);
}

ImagePaintObj::~ImagePaintObj() {
    setImage(nullptr);
}

ilImage* ImagePaintObj::imageFor(int32_t width, int32_t height) {
    if (levelCount_ == 0)
        return nullptr;
    if (width == 0 && height == 0)
        return levels_[0];
    for (uint32_t i = levelCount_; i-- > 0;) {
        ilImage* level = levels_[i];
        level->validate();
        if (level->getWidth() >= width && level->getHeight() >= height)
            return level;
    }
    return levels_[0];
}

void ImagePaintObj::setImage(ilImage* image) {
    if (levelCount_ > 0 && image == levels_[0])
        return;
    if (image)
        image->ref();
    releaseLevels();
    if (!image)
        return;
    buildLevels(image);
    notifyObservers();
}

void ImagePaintObj::releaseLevels() {
    for (uint32_t i = 0; i < levelCount_; ++i)
        levels_[i]->unref();
    delete[] levels_;
    levels_ = nullptr;
    levelCount_ = 0;
}

void ImagePaintObj::buildLevels(ilImage* source) {
    // source arrives with the reference level 0 keeps.
    std::vector<ilImage*> list;
    source->validate();
    const int32_t w = source->getWidth(), h = source->getHeight();
    const int32_t m = std::min(w, h), big = std::max(w, h);
    if (m <= kMaxReducedSide && big >= 2) {
        const int32_t n = sizeSteps(m);
        // Each new copy comes with the one reference the list keeps; a copy
        // that could not be made ends its run of squeezed copies.
        auto appendSqueezed = [&list](int32_t pairs) {
            for (int32_t i = 0; i < pairs; ++i) {
                ilImage* last = list.back();
                ilImage* a = makeScaledImage(last, 1.0f, kStep);
                ilImage* b = makeScaledImage(last, 1.0f, 0.5f);
                if (a)
                    list.push_back(a);
                if (!b)
                    return;
                list.push_back(b);
            }
        };
        ilImage* current = source;
        int32_t remaining = n;
        for (int32_t step = 0; step < n && current; ++step) {
            list.push_back(current);
            appendSqueezed(remaining - 1);
            if (ilImage* diagonal = makeScaledImage(current, kStep, kStep)) {
                list.push_back(diagonal);
                appendSqueezed(remaining - 1);
            }
            current = makeScaledImage(current, 0.5f, 0.5f);
            --remaining;
        }
        // The last half-size copy is never listed.
        if (current)
            current->unref();
    } else {
        list.push_back(source);
    }
    levels_ = new ilImage*[list.size()];
    std::copy(list.begin(), list.end(), levels_);
    levelCount_ = uint32_t(list.size());
}
