#pragma once

#include <cstdint>

class ilImage;

/// How a caller's pixel buffer is laid out, passed with the buffer to every
/// region operation. A plain value record; the channel list, when given,
/// belongs to the caller and must outlive the operation.
struct PixelLayout {
    int32_t dataType = 0;        ///< DataType code of the buffer's samples
    int32_t order = 0;           ///< DimensionOrder of the buffer
    int32_t coordinateSpace = 0; ///< 0 = the image's own space, no mapping
    int32_t channels = 0;        ///< buffer channels; 0 = as many as the image
    int32_t firstChannel = 0;    ///< image channel of buffer channel 0 (no list)
    /// Buffer channel k holds image channel channelList[k]; a negative entry
    /// marks a buffer channel that no image channel fills.
    const int32_t* channelList = nullptr;
    int32_t colorModel = 0; ///< 0 = the image's own
    int32_t reserved = 0;

    PixelLayout() = default;
    PixelLayout(int32_t dataType, int32_t order, int32_t channels,
                const int32_t* channelList = nullptr, int32_t firstChannel = 0,
                int32_t coordinateSpace = 0, int32_t colorModel = 0);

    /// Data type, order, coordinate space, channel count and colour model of
    /// the image (validated first); no list, first channel 0. A null image
    /// leaves the record as it is.
    void setFromImage(ilImage* image);

    /// Image channel of buffer channel k; -1 when k is outside the buffer.
    int32_t channelNumber(int32_t k) const;
    /// out[c] = buffer channel holding image channel c (later ones win), -1
    /// when none, for c < count.
    void inverseChannelMap(int32_t count, int32_t* out) const;
    /// out[i] = channelNumber(in[i]).
    void mapChannels(int32_t count, const int32_t* in, int32_t* out) const;
    /// False when two buffer channels name the same image channel.
    bool hasDistinctChannels() const;
};
