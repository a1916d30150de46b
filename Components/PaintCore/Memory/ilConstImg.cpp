/*
 * Answers reads by spreading a single fill value over the caller's buffer; no pixel array stands
 * behind the image. The fill value also sets the format: update() takes the channel count and data
 * type from it when it changes. After validate(), readRegion writes plain 8-bit pixels directly
 * and leaves other formats to copyPixels, while copyRegion hands the value to the other image's
 * fillRegion. Requests to write into this image return 29.
 */
#include "Components/PaintCore/Memory/ilConstImg.h"

#include <cstring>

#include "Components/PaintCore/Memory/PixelBlock.h"

const ilTypeNode ilConstImg::typeNode = {"ilConstImg", &ilImage::typeNode};

ilConstImg::ilConstImg() : ilConstImg(zeroPixelGrey) {}

ilConstImg::ilConstImg(const PixelValue& value) {
    sizeX = sizeY = sizeZ = 1;
    channels = value.channels;
    dataType = value.type;
    order = DimensionOrder::Interleaved;
    coordinateSpace = CoordinateSpace::LowerLeft;
    colorModel = ColorModel::ABGR;
    setFillValue(value);
    allowedChanges |= ilChange::Sizes | ilChange::Space | ilChange::Model;
}

ilConstImg::~ilConstImg() = default;

const char* ilConstImg::getTypeName() const {
    return "Constant";
}

const ilTypeNode* ilConstImg::getTypeChain() const {
    return &typeNode;
}

void ilConstImg::update() {
    status = 0;
    // A new fill value may differ in channel count or type. Both are taken over before the default
    // calls and ilImage::update(), so those run with the new format.
    if (pendingChanges & ilChange::FillValue) {
        channels = fillValue.channels;
        dataType = fillValue.type;
    }
    defaultColorModel(false);
    defaultMinMax(false);
    defaultPageSize(128, 128, 1, 0);
    checkColorModel();
    ilImage::update();
}

int32_t ilConstImg::readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                               int32_t bny, int32_t bnz, const PixelLayout* layout) {
    int32_t result = validate();
    if (result != 0)
        return result;
    // A layout that gives 0 channels falls back to the image's own count.
    const int32_t n = (layout && layout->channels) ? layout->channels : channels;
    PixelValue value = fillValue;
    if (layout && layout->dataType != fillValue.type)
        value.convert(fillValue, layout->dataType, 0);

    // The direct fill does no conversion or reordering, so a given layout must match the image in
    // channels, type and order.
    const bool fast =
        dataType == DataType::UChar && (channels == 1 || channels == 4) && buffer && bnz == 1 &&
        (!layout ||
         (layout->channels == channels && layout->dataType == dataType && layout->order == order));
    if (fast) {
        // (bx, by) is the image position of the buffer's first pixel. A request starting before it
        // loses the part that sticks out: x = 10, bx = 12, nx = 5 gives dx = -2, so 3 pixels are
        // filled from column 0. Without shortening nx, the fill would run 2 pixels past the
        // request.
        int32_t dx = x - bx, dy = y - by;
        if (dx < 0) {
            nx += dx;
            dx = 0;
        }
        if (dy < 0) {
            ny += dy;
            dy = 0;
        }
        ImageBox r =
            ImageBox::intersect(ImageBox(dx, dy, 0, nx, ny, 1), ImageBox(0, 0, 0, bnx, bny, 1));
        if (r.nx <= 0 || r.ny <= 0)
            return 0;
        uint8_t* bytes = static_cast<uint8_t*>(buffer);
        if (channels == 4) {
            uint32_t word;
            std::memcpy(&word, value.samples, 4);
            for (int32_t row = 0; row < r.ny; ++row) {
                uint8_t* p = bytes + (int64_t(r.y + row) * bnx + r.x) * 4;
                for (int32_t i = 0; i < r.nx; ++i)
                    std::memcpy(p + int64_t(i) * 4, &word, 4);
            }
        } else {
            for (int32_t row = 0; row < r.ny; ++row)
                std::memset(bytes + int64_t(r.y + row) * bnx + r.x, value.samples[0], size_t(r.nx));
        }
        return 0;
    }

    // An empty request fills nothing (an empty clip box would stand for the
    // whole buffer).
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    PixelBlock caller = PixelBlock::makeBuffer(buffer, layout ? layout->dataType : dataType,
                                               layout ? layout->order : order, n,
                                               layout ? layout->channelList : nullptr, bnx, bny,
                                               bnz, bx, by, bz, layout ? layout->firstChannel : 0);
    // The clip uses image coordinates like the block's origin (bx, by, bz), so x, y and z go in
    // unshifted.
    caller.setClip(ImageBox(x, y, z, nx, ny, nz));
    PixelBlock constant = PixelBlock::makeConstant(value, nullptr, nullptr, 0);
    copyPixels(caller, constant);
    return 0;
}

int32_t ilConstImg::writeRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                const PixelLayout*) {
    return 29;
}

int32_t ilConstImg::copyRegion(int32_t, int32_t, int32_t, int32_t nx, int32_t ny, int32_t nz,
                               ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                               const PixelLayout* layout, bool intoThis) {
    if (intoThis)
        return 29;
    int32_t result = validate();
    if (result != 0)
        return result;
    if (!other)
        return 14;
    // The samples passed on are this image's raw fill value, so type, order and coordinate space
    // must describe this image even when the caller's layout says otherwise.
    PixelLayout otherLayout(dataType, order, channels, nullptr, 0, 0, colorModel);
    if (layout) {
        otherLayout = *layout;
        otherLayout.dataType = dataType;
        otherLayout.order = order;
        otherLayout.coordinateSpace = coordinateSpace;
    }
    // The source position is ignored, since each position holds the same value.
    return other->fillRegion(ox, oy, oz, nx, ny, nz, fillValue.samples, &otherLayout, nullptr);
}
