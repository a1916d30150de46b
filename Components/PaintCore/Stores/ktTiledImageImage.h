#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/PaintCore/Stores/ktTiledImageTileContainer.h"

namespace ktTiledImage {

/// A two-dimensional image of 1-byte or 4-byte pixels kept in 128 x 128
/// tiles. Each grid position holds a solid tile (one value for all its
/// pixels), a filled tile (a pixel array), or nothing, in which case it
/// reads as the image's fill value. Tiles are shared copy-on-write between
/// images and counted references.
///
/// The working image of resampling, warping and polygon shading; the image
/// library reaches it through ilKTTiledImage. Reference-counted; the
/// adapter holds one count.
/// Threads: one thread at a time, except that workers may draw into tiles
/// that the calling thread made filled and unshared before starting them.
class Image : public kt::ReferenceCount {
public:
    ~Image() override = default;

    /// Exchanges bounds, fill and tiles with another image of the same pixel
    /// type; nothing for an image of the other type.
    virtual void swap(Image& other) = 0;
    virtual int32_t bytesPerPixel() const = 0;
    virtual int32_t alwaysZero() const = 0;
    /// The bytesPerPixel bytes of the fill value.
    virtual void* fillValue() = 0;
    virtual const void* fillValue() const = 0;
    virtual void setFillValue(const void* value) = 0;
    virtual TileContainer& container() = 0;
    virtual const TileContainer& container() const = 0;

    /// Bounds (0, 0, width, height), and tiles to cover them.
    bool setSize(int32_t width, int32_t height) { return setBounds(Rect{0, 0, width, height}); }
    /// Bounds in pixels, and tiles to cover them: tiles keep their position,
    /// those outside the new tile range are dropped. False, changing
    /// nothing, when the tile grid cannot cover them (too many tiles to
    /// address, or no memory for its table).
    bool setBounds(const Rect& bounds) {
        if (!container().resize(bounds))
            return false;
        bounds_ = bounds;
        return true;
    }
    const Rect& bounds() const { return bounds_; }
    /// 1 for 4-byte pixels, 0 for 1-byte pixels.
    int32_t format() const { return format_; }
    int64_t byteSize() const { return int64_t(bytesPerPixel()) * bounds_.width * bounds_.height; }
    int32_t tileBytes() const { return bytesPerPixel() << (2 * TileShift); }

protected:
    explicit Image(int32_t format) : format_(format) {}

    int32_t format_;
    Rect bounds_ = EmptyRect;
};

/// The image of one pixel type: ktImage::Byte4 or unsigned char.
template <class T> class TypedImage final : public Image {
public:
    TypedImage() : Image(PixelTraits<T>::format) {}

    void swap(Image& other) override;
    int32_t bytesPerPixel() const override { return PixelTraits<T>::bytesPerPixel; }
    int32_t alwaysZero() const override { return 0; }
    void* fillValue() override { return &fill_; }
    const void* fillValue() const override { return &fill_; }
    void setFillValue(const void* value) override;
    TileContainer& container() override { return tiles_; }
    const TileContainer& container() const override { return tiles_; }

private:
    TypedTileContainer<T> tiles_;
    T fill_{};
};

extern template class TypedImage<ktImage::Byte4>;
extern template class TypedImage<unsigned char>;

} // namespace ktTiledImage
