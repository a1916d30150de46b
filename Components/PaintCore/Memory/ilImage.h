#pragma once

#include <cstdint>
#include <iosfwd>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilLink.h"
#include "Components/PaintCore/Memory/ilPage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

class ktColor;

/// A point of two int32 for the point mappings of images.
struct ilPoint {
    int32_t x = 0;
    int32_t y = 0;
};

/// The abstract image of the image library: a box of x, y, z pixels with a
/// channel count, sample data type, channel order, colour model, coordinate
/// space, fill value for pixels outside, value range and page geometry.
/// Every getter validates first; every setter records its change kind.
/// Pixels move only through the region operations of the subclasses.
/// Shared by its own reference count (ilImageRef); the attribute fields are
/// public so that callers may read them directly after validate().
/// Threads: no lock; one thread at a time.
class ilImage : public ilLink {
public:
    ilImage();
    explicit ilImage(const ilSize& size);
    ~ilImage() override;

    // Type identification.
    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    // Region operations. A region (x, y, z, nx, ny, nz) of the image goes to
    // or comes from the matching place of a caller buffer that holds the box
    // (bx, by, bz, bnx, bny, bnz) in image coordinates, laid out as `layout`
    // says (null: as the image lays out its own pixels).
    virtual int32_t setFillValue(const PixelValue& value);
    virtual int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                               int32_t bny, int32_t bnz, const PixelLayout* layout) = 0;
    virtual int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                                int32_t bny, int32_t bnz, const PixelLayout* layout) = 0;
    /// Moves the box at (x, y, z) of this image to or from the box of the
    /// same extent at (ox, oy, oz) of `other`: into this image when intoThis.
    virtual int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                               const PixelLayout* layout, bool intoThis);
    /// Sets every pixel of the box outside `exclude` to the value in
    /// `samples` (described by layout; null samples = zero). 20 in the base.
    virtual int32_t fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               const void* samples, const PixelLayout* layout,
                               const ImageBox* exclude);
    virtual int32_t reservedRegionOp(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t);
    /// The pages under a box; null when the image fails validation. The
    /// caller deletes the list, which releases its pages.
    virtual ilPageList* getPageList(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                    int32_t nz, const PixelLayout* layout, int32_t flags);
    virtual ilPoint mapToImage(ilPoint point);
    virtual ilPoint mapFromImage(ilPoint point);
    virtual int32_t reservedQuery();
    virtual int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count);
    virtual void releasePages(ilPageRequest* requests, int32_t count);
    virtual int32_t reservedNotify(int32_t);

    // Reference count (holders raise it directly).
    void ref() { ++refCount; }
    /// Lowers the count and deletes the image when it reaches exactly 0; a
    /// count that was already 0 goes to -1 and nothing is deleted.
    void unref();

    /// Sets the image as the input of this image under key, which must lie
    /// in 0 .. inputSlots - 1 (else 25).
    int32_t setInput(ilImage* image, int32_t key);

    // Getters (validate first).
    ilSize getSize();
    int32_t getWidth();
    int32_t getHeight();
    int32_t getSizeZ();
    int32_t getChannels();
    int32_t getColorModel();
    int32_t getCoordinateSpace();
    int32_t getDataType();
    int32_t getOrder();
    int32_t getPageSize(int32_t* outX, int32_t* outY, int32_t* outZ, int32_t* outC);
    void getMargins(int32_t* outX, int32_t* outY, int32_t* outZ) const;
    double getMinValue(int32_t channel);
    double getMaxValue(int32_t channel);
    const PixelValue& getFillValue();
    /// Sizes as seen in another coordinate space (0 = the image's own).
    ilSize getSizeIn(int32_t space);

    // Setters: 29 when the kind is not allowed; an equal value only records
    // the kind as explicit.
    int32_t setDataType(int32_t type);
    int32_t setOrder(int32_t order);
    int32_t setPageSize(int32_t x, int32_t y, int32_t z, int32_t c);
    int32_t setSizeX(int32_t x);
    int32_t setSizeY(int32_t y);
    int32_t setSizeZ(int32_t z);
    int32_t setChannels(int32_t c);
    int32_t setSize(const ilSize& size);
    int32_t setSizeXY(int32_t x, int32_t y);
    int32_t setCoordinateSpace(int32_t space);
    int32_t setColorModel(int32_t model);
    int32_t setMinValue(double value, int32_t channel);
    int32_t setMinValue(const PixelValue& value);
    int32_t setMaxValue(double value, int32_t channel);
    int32_t setMaxValue(const PixelValue& value);
    int32_t setValueRange(double min, double max);
    int32_t setValueRangeFromType(int32_t type);
    int32_t setFillValueChannel(double value, int32_t channel);
    int32_t setSyncFlag(int32_t flag);
    int32_t setMargins(int32_t x, int32_t y, int32_t z);

    /// Reads one pixel; an empty value (type 511 or no channel) first takes
    /// the image's data type and channel count.
    int32_t getPixel(int32_t x, int32_t y, int32_t z, PixelValue& value);
    /// copyRegion with a layout built from this image and channelList, or
    /// none without a list.
    int32_t copyRegionFrom(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                           ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                           const int32_t* channelList, bool intoThis);

    // Pages.
    ilPage* getPage(int32_t x, int32_t y, int32_t z, int32_t c, int32_t* outStatus, int32_t flags);
    void releasePage(ilPage* page);
    ilPageExtent pageExtentAt(int32_t x, int32_t y, int32_t z, int32_t c);

    // Geometry helpers.
    /// Clips the box to the image (from minus the margin when useMargins);
    /// 24 when anything was cut, 0 when it was inside.
    int32_t clipBox(int32_t& x, int32_t& y, int32_t& z, int32_t& nx, int32_t& ny, int32_t& nz,
                    bool useMargins);
    /// Maps a box between coordinate spaces (0 = the image's own) for this
    /// image's size; the frame used is reported through the outputs.
    ImageBox mapBoxBetween(int32_t fromSpace, const ImageBox& box, int32_t* outWidth,
                           int32_t* outHeight, int32_t toSpace);
    void mapPointBetween(int32_t fromSpace, float& p, float& q, int32_t toSpace);
    ilRect mapRectBetween(int32_t fromSpace, const ilRect& rect, int32_t toSpace);
    void mapVectorBetween(int32_t fromSpace, float& p, float& q, int32_t toSpace);
    /// Element steps of a buffer of nx pixels per row in an order (7 = the
    /// image's own); another order leaves the outputs unset.
    void bufferSteps(int32_t nx, int32_t* pixelStep, int32_t* rowStep, int32_t* channelStep,
                     int32_t* outChannels, int32_t order);
    void bufferStepsWithPlane(int32_t nx, int32_t ny, int32_t* pixelStep, int32_t* rowStep,
                              int32_t* planeStep, int32_t* channelStep, int32_t* outChannels,
                              int32_t order);

    /// Exchanges the x and y sizes without touching the pixels.
    void swapWidthHeight();

    /// Fills the rectangle (depth 1) with the colour packed for display
    /// (packColorForDisplay) through the image's fill operation; the
    /// fill's status.
    int32_t fillRectWithColor(int32_t x, int32_t y, int32_t width, int32_t height,
                              const ktColor& color);
    /// Rotates every 32-bit pixel of a 4-channel image right by 8 bits (the
    /// lowest byte becomes the highest); nothing for an empty image or
    /// another channel count.
    void rotatePixelBytes();

    // Attributes.
    int32_t sizeX = 1, sizeY = 1, sizeZ = 1;
    int32_t channels = 1;
    int32_t dataType = 0;
    int32_t order = 0;
    int32_t colorModel = 0;
    int32_t imageKind = 6; ///< 100 for a smart image
    int32_t coordinateSpace = 0;
    int32_t syncFlag = 1;
    PixelValue fillValue;
    PixelValue minValue;
    PixelValue maxValue;
    double rangeMin = 0.0, rangeMax = 0.0;
    int32_t pageBytes = 0;
    int32_t pageX = 0, pageY = 0, pageZ = 0, pageC = 0;
    int32_t marginX = 0, marginY = 0, marginZ = 0;
    int32_t reserved = 0;
    int32_t inputSlots = 0;
    int32_t refCount = 0;

protected:
    void update() override;

    // Derivation helpers for the subclasses' update.
    void checkColorModel();
    void defaultColorModel(bool multiChannel);
    void defaultPageSize(int32_t x, int32_t y, int32_t z, int32_t c);
    void defaultMinMax(bool reset);
    void resetValueRange(bool reset);

    /// The general-path decision of copyRegion: true when the colour models
    /// of the two sides differ.
    bool needsColorModelConversion(ilImage* other, const PixelLayout* layout);

private:
    void init();
    int32_t setIntAttribute(int32_t& field, int32_t value, uint32_t kind, uint32_t modifier);
};

/// Writes a readable description of the image (validated first).
void printImageDescription(ilImage* image, const char* title, std::ostream& out);

/// Process-wide constant fill values: four unsigned-char zeros, and one.
extern const PixelValue zeroPixelRGBA;
extern const PixelValue zeroPixelGrey;
