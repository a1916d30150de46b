/*
 * Translates between the channels of a caller's buffer and those of an image. channelNumber holds
 * the one rule for this; the inverse map, the mapping of a list and the duplicate test are built
 * on it, so a change there reaches them too.
 */
#include "Components/PaintCore/Memory/PixelLayout.h"

#include "Components/PaintCore/Memory/ilImage.h"

PixelLayout::PixelLayout(int32_t type, int32_t ord, int32_t n, const int32_t* list, int32_t first,
                         int32_t space, int32_t model)
    : dataType(type), order(ord), coordinateSpace(space), channels(n), firstChannel(first),
      channelList(list), colorModel(model), reserved(0) {}

void PixelLayout::setFromImage(ilImage* image) {
    if (!image)
        return;
    image->validate();
    dataType = image->dataType;
    order = image->order;
    coordinateSpace = image->coordinateSpace;
    channels = image->channels;
    colorModel = image->colorModel;
    firstChannel = 0;
    channelList = nullptr;
    reserved = 0;
}

// firstChannel also offsets into the list: with the list {3, 2, 1, 0} and firstChannel 1, k = 0
// gives 2. While channels is 0 the answer is -1 for every k.
int32_t PixelLayout::channelNumber(int32_t k) const {
    if (k < 0 || k >= channels)
        return -1;
    return channelList ? channelList[firstChannel + k] : firstChannel + k;
}

void PixelLayout::inverseChannelMap(int32_t count, int32_t* out) const {
    for (int32_t c = 0; c < count; ++c)
        out[c] = -1;
    for (int32_t k = 0; k < channels; ++k) {
        int32_t c = channelNumber(k);
        if (c >= 0 && c < count)
            out[c] = k;
    }
}

void PixelLayout::mapChannels(int32_t count, const int32_t* in, int32_t* out) const {
    for (int32_t i = 0; i < count; ++i)
        out[i] = channelNumber(in[i]);
}

// Unfilled channels count too: two entries of -1 compare equal and give false.
bool PixelLayout::hasDistinctChannels() const {
    for (int32_t a = 0; a < channels; ++a)
        for (int32_t b = a + 1; b < channels; ++b)
            if (channelNumber(a) == channelNumber(b))
                return false;
    return true;
}
