/*
 * Holds the attributes of an image, derives those the caller did not set, and builds generic copy,
 * page and pixel access on readRegion and writeRegion. Setters check allowedChanges, store the
 * value and call markAltered; getters call validate first, so that they return settled values.
 * update and the default functions leave an attribute alone once its bit is in explicitAttributes.
 * Region copies pass through a staging buffer and pages are filled by readRegion, so a derived
 * class gets both by supplying the two transfers. The geometry functions translate between the
 * image's coordinate space and others, with space 0 meaning the image's own.
 */
#include "Components/PaintCore/Memory/ilImage.h"

#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <algorithm>
#include <vector>

#include <cstdlib>
#include <ostream>

#include "Components/PaintCore/Memory/PageGridWalker.h"
#include "Components/PaintCore/Memory/PixelBuffer.h"

const ilTypeNode ilImage::typeNode = {"ilImage", &ilLink::typeNode};

const PixelValue zeroPixelRGBA(DataType::UChar, 4);
const PixelValue zeroPixelGrey(DataType::UChar, 1);

ilImage::ilImage() {
    init();
}

// The sizes are written straight into the fields, not through setSize, so building an image
// involves no permission check and no markAltered call.
ilImage::ilImage(const ilSize& size) {
    init();
    sizeX = size.x;
    sizeY = size.y;
    sizeZ = size.z;
    channels = size.c;
}

void ilImage::init() {
    // Type Any with no channels means that no fill value exists yet; update recognises this state
    // and then takes the fill from minValue.
    fillValue.setType(DataType::Any, 0);
    minValue.setType(DataType::Double, 1);
    maxValue.setType(DataType::Double, 1);
    // Added to the bits already there, so permissions granted by the base class stay in place.
    allowedChanges |=
        ilChange::MinValue | ilChange::MaxValue | ilChange::ValueRange | ilChange::FillValue;
}

ilImage::~ilImage() = default;

const char* ilImage::getTypeName() const {
    return "Image";
}

const ilTypeNode* ilImage::getTypeChain() const {
    return &typeNode;
}

// Deletes the object when the last reference goes, so the image must live on the heap and the
// caller must not touch it after giving up its own reference.
void ilImage::unref() {
    if (--refCount == 0)
        delete this;
}

// Valid keys run from 0 to inputSlots - 1; any other key returns 25 and leaves the links as they
// are.
int32_t ilImage::setInput(ilImage* image, int32_t key) {
    if (key < 0 || key >= inputSlots)
        return 25;
    return setInputLink(image, key);
}

// ---------------------------------------------------------------- getters

ilSize ilImage::getSize() {
    // Validation has to come before the fields are read, because it may change them. The other
    // getters that validate follow the same order.
    validate();
    return ilSize(sizeX, sizeY, sizeZ, channels);
}

int32_t ilImage::getWidth() {
    validate();
    // In a space where y runs fastest the stored x axis is the vertical one, so width and height
    // trade fields: sizeX 200 and sizeY 100 give a width of 100 and a height of 200.
    return yFastest(coordinateSpace) ? sizeY : sizeX;
}

int32_t ilImage::getHeight() {
    validate();
    return yFastest(coordinateSpace) ? sizeX : sizeY;
}

int32_t ilImage::getSizeZ() {
    validate();
    return sizeZ;
}

int32_t ilImage::getChannels() {
    validate();
    return channels;
}

int32_t ilImage::getColorModel() {
    validate();
    return colorModel;
}

int32_t ilImage::getCoordinateSpace() {
    validate();
    return coordinateSpace;
}

int32_t ilImage::getDataType() {
    validate();
    return dataType;
}

int32_t ilImage::getOrder() {
    validate();
    return order;
}

int32_t ilImage::getPageSize(int32_t* outX, int32_t* outY, int32_t* outZ, int32_t* outC) {
    validate();
    if (outX)
        *outX = pageX;
    if (outY)
        *outY = pageY;
    if (outZ)
        *outZ = pageZ;
    if (outC)
        *outC = pageC;
    return pageBytes;
}

// Unlike the other getters this one does not validate; it reports the margins as they are stored.
// Null outputs are skipped.
void ilImage::getMargins(int32_t* outX, int32_t* outY, int32_t* outZ) const {
    if (outX)
        *outX = marginX;
    if (outY)
        *outY = marginY;
    if (outZ)
        *outZ = marginZ;
}

double ilImage::getMinValue(int32_t channel) {
    validate();
    // A negative channel asks for the smallest minimum over the channels; getMaxValue answers it
    // with the largest maximum, so the pair spans the whole image.
    return channel < 0 ? minValue.minChannel() : minValue.getChannel(channel);
}

double ilImage::getMaxValue(int32_t channel) {
    validate();
    return channel < 0 ? maxValue.maxChannel() : maxValue.getChannel(channel);
}

const PixelValue& ilImage::getFillValue() {
    validate();
    return fillValue;
}

ilSize ilImage::getSizeIn(int32_t space) {
    validate();
    ilSize s(sizeX, sizeY, sizeZ, channels);
    if (space == 0)
        space = coordinateSpace;
    // The sizes are exchanged only when the two spaces differ in which axis runs fastest; the copy
    // is changed, never the image.
    swapIfTransposed(coordinateSpace, space, s.x, s.y);
    return s;
}

// ---------------------------------------------------------------- setters

int32_t ilImage::setIntAttribute(int32_t& field, int32_t value, uint32_t kind, uint32_t modifier) {
    // Shared path of the integer setters. Every bit of kind must be allowed, otherwise 29 comes
    // back and nothing is stored. The modifier is left out of this test and only passed on to
    // markAltered.
    if ((kind & ~allowedChanges) != 0)
        return 29;
    if (field == value) {
        // Setting the value already held does not alter the image, but it still counts as the
        // caller's choice, so later derivation must not replace it.
        explicitAttributes |= kind;
        return 0;
    }
    field = value;
    return markAltered(kind | modifier);
}

int32_t ilImage::setDataType(int32_t type) {
    return setIntAttribute(dataType, type, ilChange::DataType, 0);
}

int32_t ilImage::setOrder(int32_t o) {
    return setIntAttribute(order, o, ilChange::Order, 0);
}

int32_t ilImage::setPageSize(int32_t x, int32_t y, int32_t z, int32_t c) {
    if ((ilChange::PageSize & ~allowedChanges) != 0)
        return 29;
    if (pageX == x && pageY == y && pageZ == z && pageC == c) {
        explicitAttributes |= ilChange::PageSize;
        return 0;
    }
    pageX = x;
    pageY = y;
    pageZ = z;
    pageC = c;
    // Kept in step with the four extents, since requestPages allocates this many bytes for a page
    // and then reads a full page into it.
    pageBytes = imageBytesAsInt(dataType, x, y, z, c);
    return markAltered(ilChange::PageSize | ilChange::Silent);
}

int32_t ilImage::setSizeX(int32_t x) {
    return setIntAttribute(sizeX, x, ilChange::SizeX, 0);
}
int32_t ilImage::setSizeY(int32_t y) {
    return setIntAttribute(sizeY, y, ilChange::SizeY, 0);
}
int32_t ilImage::setSizeZ(int32_t z) {
    return setIntAttribute(sizeZ, z, ilChange::SizeZ, 0);
}
int32_t ilImage::setChannels(int32_t c) {
    return setIntAttribute(channels, c, ilChange::Channels, 0);
}

int32_t ilImage::setSize(const ilSize& s) {
    // The four sizes change together or not at all: if one of them is not allowed, 29 is returned
    // before any field is written. A real change calls markAltered once rather than once per axis.
    if ((ilChange::Sizes & ~allowedChanges) != 0)
        return 29;
    if (sizeX == s.x && sizeY == s.y && sizeZ == s.z && channels == s.c) {
        explicitAttributes |= ilChange::Sizes;
        return 0;
    }
    sizeX = s.x;
    sizeY = s.y;
    sizeZ = s.z;
    channels = s.c;
    return markAltered(ilChange::Sizes);
}

int32_t ilImage::setSizeXY(int32_t x, int32_t y) {
    // The axes are set one after the other. A refused x leaves y untouched, while a refused y
    // comes after x has already been stored.
    int32_t result = setSizeX(x);
    if (result == 0)
        result = setSizeY(y);
    return result;
}

int32_t ilImage::setCoordinateSpace(int32_t space) {
    return setIntAttribute(coordinateSpace, space, ilChange::Space, 0);
}

int32_t ilImage::setColorModel(int32_t model) {
    return setIntAttribute(colorModel, model, ilChange::Model, 0);
}

namespace {

int32_t setValueChannel(ilImage& image, PixelValue& target, double value, int32_t channel,
                        uint32_t kind) {
    if ((kind & ~image.allowedChanges) != 0)
        return 29;
    // The channel test must come first, because a channel the value does not hold yet has nothing
    // to compare. Such a channel goes straight on to setChannel.
    if (channel < target.channels && target.getChannel(channel) == value) {
        image.explicitAttributes |= kind;
        return 0;
    }
    target.setChannel(value, channel);
    return image.markAltered(kind);
}

} // namespace

int32_t ilImage::setMinValue(double value, int32_t channel) {
    // A negative channel applies the value to each channel the image has at this moment, without
    // validating first. Each one takes the single-channel path, so channels that already hold the
    // value are not reported as altered.
    if (channel < 0) {
        for (int32_t c = 0; c < channels; ++c)
            setMinValue(value, c);
        return 0;
    }
    return setValueChannel(*this, minValue, value, channel, ilChange::MinValue);
}

int32_t ilImage::setMinValue(const PixelValue& value) {
    if ((ilChange::MinValue & ~allowedChanges) != 0)
        return 29;
    minValue = value;
    return markAltered(ilChange::MinValue);
}

int32_t ilImage::setMaxValue(double value, int32_t channel) {
    if (channel < 0) {
        for (int32_t c = 0; c < channels; ++c)
            setMaxValue(value, c);
        return 0;
    }
    return setValueChannel(*this, maxValue, value, channel, ilChange::MaxValue);
}

int32_t ilImage::setMaxValue(const PixelValue& value) {
    if ((ilChange::MaxValue & ~allowedChanges) != 0)
        return 29;
    maxValue = value;
    return markAltered(ilChange::MaxValue);
}

int32_t ilImage::setValueRange(double min, double max) {
    if ((ilChange::ValueRange & ~allowedChanges) != 0)
        return 29;
    rangeMin = min;
    rangeMax = max;
    return markAltered(ilChange::ValueRange | ilChange::Quiet);
}

int32_t ilImage::setValueRangeFromType(int32_t type) {
    // Type 0 stands for the image's own data type, read as stored and without validation.
    if (type == 0)
        type = dataType;
    return setValueRange(dataTypeMin(type), dataTypeMax(type));
}

int32_t ilImage::setFillValue(const PixelValue& value) {
    if ((ilChange::FillValue & ~allowedChanges) != 0)
        return 29;
    if (fillValue != value) {
        fillValue = value;
        return markAltered(ilChange::FillValue);
    }
    return 0;
}

int32_t ilImage::setFillValueChannel(double value, int32_t channel) {
    if ((ilChange::FillValue & ~allowedChanges) != 0)
        return 29;
    // A negative channel is ignored here and gives 0; it does not mean all channels as it does in
    // setMinValue.
    if (channel < 0)
        return 0;
    if (channel < fillValue.channels && fillValue.getChannel(channel) == value)
        return 0;
    fillValue.setChannel(value, channel);
    return markAltered(ilChange::FillValue);
}

int32_t ilImage::setSyncFlag(int32_t flag) {
    return setIntAttribute(syncFlag, flag, ilChange::SyncFlag, ilChange::Silent);
}

int32_t ilImage::setMargins(int32_t x, int32_t y, int32_t z) {
    if ((ilChange::Margins & ~allowedChanges) != 0)
        return 29;
    if (marginX == x && marginY == y && marginZ == z) {
        explicitAttributes |= ilChange::Margins;
        return 0;
    }
    marginX = x;
    marginY = y;
    marginZ = z;
    return markAltered(ilChange::Margins | ilChange::Silent);
}

// ------------------------------------------------------------- derivation

void ilImage::update() {
    // Brings a derived fill value in line with the image's type and channel count; one set by the
    // caller is left as it is. A fill of another type is converted, and one without channels
    // starts from the per-channel minimum.
    if (!(explicitAttributes & ilChange::FillValue)) {
        if (fillValue.type != dataType) {
            if (fillValue.channels > 0) {
                fillValue.convert(fillValue, dataType, channels);
            } else {
                fillValue.setType(dataType, channels);
                for (int32_t i = 0; i < fillValue.channels; ++i)
                    fillValue.setChannel(minValue.getChannel(i), i);
            }
        } else if (fillValue.channels > 0) {
            // The type already fits, so only missing channels are added, each copying the one
            // before it. A one-channel fill of 7 in a 4-channel image becomes 7, 7, 7, 7. Surplus
            // channels are not removed.
            for (int32_t c = fillValue.channels; c < channels; ++c)
                fillValue.setChannel(fillValue.getChannel(c - 1), c);
        }
    }
    resetValueRange(false);
    ilLink::update();
}

// Derives the range from the lowest channel minimum and the highest channel maximum unless the
// caller set one. With reset true the caller's range is dropped first, so the derived one always
// takes over.
void ilImage::resetValueRange(bool reset) {
    if (reset)
        explicitAttributes &= ~uint32_t(ilChange::ValueRange);
    if (!(explicitAttributes & ilChange::ValueRange)) {
        rangeMin = minValue.minChannel();
        rangeMax = maxValue.maxChannel();
    }
}

void ilImage::defaultMinMax(bool reset) {
    if (reset)
        explicitAttributes &= ~uint32_t(ilChange::MinValue | ilChange::MaxValue);
    // At least one channel is written, so that a minimum and a maximum exist even while the
    // channel count is still 0.
    const int32_t n = channels > 0 ? channels : 1;
    if (!(explicitAttributes & ilChange::MinValue))
        for (int32_t i = 0; i < n; ++i)
            minValue.setChannel(dataTypeMin(dataType), i);
    if (!(explicitAttributes & ilChange::MaxValue))
        for (int32_t i = 0; i < n; ++i)
            maxValue.setChannel(dataTypeMax(dataType), i);
    // Must follow the two loops, because the range is computed from the values they have just
    // written.
    resetValueRange(reset);
}

void ilImage::defaultColorModel(bool multiChannel) {
    if (explicitAttributes & ilChange::Model)
        return;
    switch (channels) {
    case 1:
        colorModel = ColorModel::GreyMinBlack;
        break;
    case 3:
        colorModel = ColorModel::RGB;
        break;
    case 4:
        // Four channels are ambiguous, so the caller decides whether they are colour with alpha or
        // independent bands. Counts of 2 or above 4 fall to the multi-spectral model.
        colorModel = multiChannel ? ColorModel::MultiSpectral : ColorModel::RGBA;
        break;
    default:
        colorModel = ColorModel::MultiSpectral;
        break;
    }
}

namespace {

// Tells whether a colour model can describe n channels. Model 5, for instance, fits 4 channels but
// not 3, and counts other than 1, 3 and 4 fit model 11 alone.
bool modelFitsChannels(int32_t model, int32_t n) {
    switch (n) {
    case 1:
        return model == 1 || model == 2 || model == 4;
    case 3:
        return model == 3 || model == 6 || model == 7 || model == 9 || model == 12;
    case 4:
        return model == 5 || model == 8 || model == 10;
    default:
        return model == 11;
    }
}

} // namespace

void ilImage::checkColorModel() {
    if (!modelFitsChannels(colorModel, channels)) {
        // When model and channel count disagree, a count set by the caller is not overruled and
        // the image gets status 19. A derived count gives way to the model: model 5 with 3 derived
        // channels ends up with 4.
        if (explicitAttributes & ilChange::Channels) {
            status = 19;
        } else {
            switch (colorModel) {
            case 1:
            case 2:
            case 4:
                channels = 1;
                break;
            case 5:
            case 8:
            case 10:
                channels = 4;
                break;
            case 11:
                break;
            default:
                channels = 3;
                break;
            }
        }
    }
    // Comes after the correction above, since the page depth must follow the final channel count.
    // Separate order keeps one channel per page.
    if (order == DimensionOrder::Interleaved || order == DimensionOrder::Sequential)
        pageC = channels;
    else if (order == DimensionOrder::Separate)
        pageC = 1;
}

void ilImage::defaultPageSize(int32_t x, int32_t y, int32_t z, int32_t c) {
    if (explicitAttributes & ilChange::PageSize)
        return;
    pageX = x;
    pageY = y;
    pageZ = z;
    // A c of 0 or less picks the depth from the order: one channel for separate order, all
    // channels otherwise.
    pageC = c > 0 ? c : (order == DimensionOrder::Separate ? 1 : channels);
    pageBytes = imageBytesAsInt(dataType, pageX, pageY, pageZ, pageC);
}

// -------------------------------------------------------- region defaults

bool ilImage::needsColorModelConversion(ilImage* other, const PixelLayout* layout) {
    // A layout that starts at a later channel or lists channels selects samples rather than
    // colours, so the models are not compared. Otherwise the layout's model counts, or the other
    // image's own when the layout names none (0).
    if (layout) {
        if (layout->firstChannel != 0 || layout->channelList)
            return false;
        int32_t model = layout->colorModel;
        if (model == 0) {
            other->validate();
            model = other->colorModel;
        }
        return model != colorModel;
    }
    other->validate();
    return other->colorModel != colorModel;
}

// Copies through a temporary buffer, into this image from the other one when intoThis is true, the
// other way round when false. The second transfer runs only if the first succeeded, and the buffer
// is freed on either outcome. The result is the status of the transfer that failed, or 0.
int32_t ilImage::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                            ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                            const PixelLayout* layout, bool intoThis) {
    int32_t result = validate();
    if (result != 0)
        return result;
    if (!other)
        return 14;
    // The copy engine converts data types and channel layouts but not colour
    // models; a copy between colour models is refused.
    if (needsColorModelConversion(other, layout))
        return 20;

    // The other side transfers in this image's data type and order, so that
    // the staging buffer holds exactly what both sides read and write.
    PixelLayout adjusted(dataType, order, channels, nullptr, 0, 0, 0);
    if (layout) {
        adjusted = *layout;
        // A caller layout keeps its channel selection, but its type and order are replaced,
        // because this image's side of the transfer uses the staging buffer with no layout at all.
        if (layout->dataType != dataType || layout->order != order) {
            adjusted.dataType = dataType;
            adjusted.order = order;
            adjusted.coordinateSpace = coordinateSpace;
        }
    }
    other->validate();
    int32_t otherChannels = adjusted.channels ? adjusted.channels : other->channels;
    // Sized for the side with more channels, so that neither transfer runs past the end: a
    // one-channel layout on a 4-channel image still gets 4 channels per pixel. Negative extents
    // are allocated as 0.
    int32_t stagingChannels = otherChannels > channels ? otherChannels : channels;
    PixelBuffer* staging = PixelBuffer::withCMemory(dataType, nx > 0 ? nx : 0, ny > 0 ? ny : 0,
                                                    nz > 0 ? nz : 0, stagingChannels);
    void* buffer = staging->data();
    if (intoThis) {
        result =
            other->readRegion(ox, oy, oz, nx, ny, nz, buffer, ox, oy, oz, nx, ny, nz, &adjusted);
        if (result == 0)
            result = writeRegion(x, y, z, nx, ny, nz, buffer, x, y, z, nx, ny, nz, nullptr);
    } else {
        result = readRegion(x, y, z, nx, ny, nz, buffer, x, y, z, nx, ny, nz, nullptr);
        if (result == 0)
            result = other->writeRegion(ox, oy, oz, nx, ny, nz, buffer, ox, oy, oz, nx, ny, nz,
                                        &adjusted);
    }
    delete staging;
    return result;
}

int32_t ilImage::fillRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const void*,
                            const PixelLayout*, const ImageBox*) {
    // The base has no generic fill and refuses with 20, which fillRectWithColor therefore also
    // returns for a class that does not override this.
    return 20;
}

int32_t ilImage::reservedRegionOp(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t) {
    return 29;
}

ilPoint ilImage::mapToImage(ilPoint point) {
    return point;
}
ilPoint ilImage::mapFromImage(ilPoint point) {
    return point;
}
int32_t ilImage::reservedQuery() {
    return 0;
}
int32_t ilImage::reservedNotify(int32_t) {
    return 0;
}

// ------------------------------------------------------------------ pages

int32_t ilImage::requestPages(ilPageRequest* requests, int32_t, int32_t count) {
    int32_t result = validate();
    if (result != 0)
        return result;
    for (int32_t i = 0; i < count; ++i) {
        ilPageRequest& r = requests[i];
        r.status = 0;
        r.page = nullptr;
        // A request outside the image is skipped with status 0 and a null page, so callers must
        // test the page as well as the status. Starts may lie in the low margin but must stay
        // below the size.
        if (r.x >= -marginX && r.x < sizeX && r.y >= -marginY && r.y < sizeY && r.z >= -marginZ &&
            r.z < sizeZ && r.c >= 0 && r.c < channels) {
            ilImagePage* page = new ilImagePage(r.x, r.y, r.z, r.c, pageBytes);
            PixelLayout layout(dataType, order, pageC, nullptr, r.c, 0, 0);
            r.status = readRegion(r.x, r.y, r.z, pageX, pageY, pageZ, page->data, r.x, r.y, r.z,
                                  pageX, pageY, pageZ, &layout);
            if (r.status != 0) {
                delete page;
                result = r.status;
            } else {
                r.page = page;
            }
        }
    }
    return result;
}

void ilImage::releasePages(ilPageRequest* requests, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        delete requests[i].page;
        requests[i].page = nullptr;
    }
}

ilPage* ilImage::getPage(int32_t x, int32_t y, int32_t z, int32_t c, int32_t* outStatus,
                         int32_t flags) {
    ilPageRequest r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.c = c;
    int32_t result = requestPages(&r, flags, 1);
    // The overall result has priority, since a failed validation returns before the request's own
    // status is set.
    if (outStatus)
        *outStatus = result != 0 ? result : r.status;
    return r.page;
}

void ilImage::releasePage(ilPage* page) {
    if (!page)
        return;
    ilPageRequest r;
    r.x = page->x;
    r.y = page->y;
    r.z = page->z;
    r.c = page->c;
    r.page = page;
    releasePages(&r, 1);
}

ilPageList* ilImage::getPageList(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                 int32_t nz, const PixelLayout* layout, int32_t flags) {
    if (validate() != 0)
        return nullptr;
    // The box is translated into the image's own space first, because clipping and the page walk
    // work on the stored axes.
    if (layout && layout->coordinateSpace != 0) {
        ImageBox mapped = mapBoxBetween(layout->coordinateSpace, ImageBox(x, y, z, nx, ny, nz),
                                        nullptr, nullptr, coordinateSpace);
        x = mapped.x;
        y = mapped.y;
        z = mapped.z;
        nx = mapped.nx;
        ny = mapped.ny;
        nz = mapped.nz;
    }
    clipBox(x, y, z, nx, ny, nz, false);
    PageGridWalker walker(ImageBox(x, y, z, nx, ny, nz), pageX, pageY, pageZ, pageC, channels,
                          layout, false);
    walker.setMargins(marginX, marginY, marginZ, false);
    // The list gets its capacity from the walker's page count before the walk fills it. If pages
    // fail to load the list is still returned, with the failure in its status; null means that
    // validation failed.
    ilPageList* list = new ilPageList(this, walker.count());
    while (walker.next())
        list->append(walker.x, walker.y, walker.z, walker.channelBlock);
    list->status = requestPages(list->requests, flags & ~0xC00, list->count);
    return list;
}

ilPageExtent ilImage::pageExtentAt(int32_t x, int32_t y, int32_t z, int32_t c) {
    validate();
    ilPageExtent e;
    e.x = x;
    e.y = y;
    e.z = z;
    e.c = c;
    auto least = [](int32_t a, int32_t b) { return a < b ? a : b; };
    // Pages at the high edge are cut to what is left of the image plus its margin. With sizeX 100,
    // no margin and pageX 64, the page at x = 64 is 36 wide.
    e.nx = least(marginX + sizeX - x, pageX);
    e.ny = least(marginY + sizeY - y, pageY);
    e.nz = least(marginZ + sizeZ - z, pageZ);
    e.nc = least(channels - c, pageC);
    return e;
}

// ------------------------------------------------------------ pixel access

int32_t ilImage::getPixel(int32_t x, int32_t y, int32_t z, PixelValue& value) {
    // An untyped or empty value takes the image's type and channel count. A value that already has
    // both keeps them, and the layout asks readRegion to deliver the pixel in that form.
    if (value.type == DataType::Any || value.channels == 0) {
        validate();
        value.setType(dataType, channels);
    }
    PixelLayout layout(value.type, DimensionOrder::Interleaved, value.channels, nullptr, 0, 0, 0);
    return readRegion(x, y, z, 1, 1, 1, value.samples, x, y, z, 1, 1, 1, &layout);
}

int32_t ilImage::copyRegionFrom(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                                const int32_t* channelList, bool intoThis) {
    validate();
    // With a channel list copyRegion skips the colour model comparison; without one, differing
    // models make the copy fail with 20.
    if (channelList) {
        PixelLayout layout(dataType, order, channels, channelList, 0, coordinateSpace, 0);
        return copyRegion(x, y, z, nx, ny, nz, other, ox, oy, oz, &layout, intoThis);
    }
    return copyRegion(x, y, z, nx, ny, nz, other, ox, oy, oz, nullptr, intoThis);
}

// -------------------------------------------------------------- geometry

int32_t ilImage::clipBox(int32_t& x, int32_t& y, int32_t& z, int32_t& nx, int32_t& ny, int32_t& nz,
                         bool useMargins) {
    // Cuts the box to the image, with the margins included on request, and returns 24 if anything
    // changed, else 0. A box wholly outside ends with a negative extent: start 10, extent 5 and
    // size 8 give start 10, extent -2. Callers must treat extents of 0 or less as empty.
    bool changed = false;
    auto axis = [&](int32_t& start, int32_t& extent, int32_t size, int32_t margin) {
        int32_t low = useMargins ? -margin : 0;
        int32_t high = useMargins ? size + margin : size;
        int32_t newStart = start > low ? start : low;
        int32_t end = start + extent;
        int32_t newEnd = end < high ? end : high;
        int32_t newExtent = newEnd - newStart;
        if (newStart != start || newExtent != extent)
            changed = true;
        start = newStart;
        extent = newExtent;
    };
    axis(x, nx, sizeX, marginX);
    axis(y, ny, sizeY, marginY);
    axis(z, nz, sizeZ, marginZ);
    return changed ? 24 : 0;
}

ImageBox ilImage::mapBoxBetween(int32_t fromSpace, const ImageBox& box, int32_t* outWidth,
                                int32_t* outHeight, int32_t toSpace) {
    if (fromSpace == 0)
        fromSpace = getCoordinateSpace();
    if (toSpace == 0)
        toSpace = getCoordinateSpace();
    // The frame is measured in the target space, so its width and height are already exchanged
    // where the two spaces are transposed.
    ilSize frame = getSizeIn(toSpace);
    if (outWidth)
        *outWidth = frame.x;
    if (outHeight)
        *outHeight = frame.y;
    return mapBox(fromSpace, box, toSpace, frame.x, frame.y);
}

void ilImage::mapPointBetween(int32_t fromSpace, float& p, float& q, int32_t toSpace) {
    if (fromSpace == 0)
        fromSpace = getCoordinateSpace();
    if (toSpace == 0)
        toSpace = getCoordinateSpace();
    ilSize frame = getSizeIn(toSpace);
    mapPoint(fromSpace, p, q, toSpace, float(frame.x), float(frame.y));
}

ilRect ilImage::mapRectBetween(int32_t fromSpace, const ilRect& rect, int32_t toSpace) {
    if (fromSpace == 0)
        fromSpace = getCoordinateSpace();
    if (toSpace == 0)
        toSpace = getCoordinateSpace();
    ilSize frame = getSizeIn(toSpace);
    return mapRect(fromSpace, rect, toSpace, float(frame.x), float(frame.y));
}

void ilImage::mapVectorBetween(int32_t fromSpace, float& p, float& q, int32_t toSpace) {
    if (fromSpace == 0)
        fromSpace = getCoordinateSpace();
    if (toSpace == 0)
        toSpace = getCoordinateSpace();
    // A vector has a direction but no position, so unlike points and boxes it needs no image size.
    mapVector(fromSpace, p, q, toSpace);
}

void ilImage::bufferSteps(int32_t nx, int32_t* pixelStep, int32_t* rowStep, int32_t* channelStep,
                          int32_t* outChannels, int32_t o) {
    int32_t plane;
    bufferStepsWithPlane(nx, 1, pixelStep, rowStep, &plane, channelStep, outChannels, o);
}

// Gives the distances in samples, not bytes, between neighbours in a packed buffer nx wide and ny
// high. For nx 10 and 4 channels, interleaved order has pixel step 4, channel step 1 and row step
// 40; sequential has 1, 10 and 40; separate has a row step of 10 and one channel.
void ilImage::bufferStepsWithPlane(int32_t nx, int32_t ny, int32_t* pixelStep, int32_t* rowStep,
                                   int32_t* planeStep, int32_t* channelStep, int32_t* outChannels,
                                   int32_t o) {
    // Order 7 means the image's own, read without validation.
    if (o == 7)
        o = order;
    switch (o) {
    case DimensionOrder::Interleaved:
        *pixelStep = channels;
        *channelStep = 1;
        *rowStep = nx * channels;
        *outChannels = channels;
        break;
    case DimensionOrder::Sequential:
        *pixelStep = 1;
        *channelStep = nx;
        *rowStep = nx * channels;
        *outChannels = channels;
        break;
    case DimensionOrder::Separate:
        *pixelStep = 1;
        *channelStep = 1;
        *rowStep = nx;
        *outChannels = 1;
        break;
    default:
        // An order other than the three above writes none of the outputs.
        return;
    }
    *planeStep = *rowStep * ny;
}

// Exchanges the fields directly, with no permission check and no markAltered call, so a caller has
// to report the change itself.
void ilImage::swapWidthHeight() {
    int32_t t = sizeX;
    sizeX = sizeY;
    sizeY = t;
}

// ------------------------------------------------------------ diagnostics

void printImageDescription(ilImage* image, const char* title, std::ostream& out) {
    // Derived attributes must be settled before the fields are printed directly.
    image->validate();
    if (title)
        out << title << '\n';
    out << "Dimensions (x,y,z,c):\t" << image->sizeX << ", " << image->sizeY << ", " << image->sizeZ
        << ", " << image->channels << '\n';
    out << "Page Size (x,y,z,c):\t" << image->pageX << ", " << image->pageY << ", " << image->pageZ
        << ", " << image->pageC << '\n';
    out << "Data type:\t\t" << dataTypeName(image->dataType) << '\n';
    out << "Dimension order:\t" << dimensionOrderName(image->order) << '\n';
    out << "Color model:\t\t" << colorModelName(image->colorModel) << '\n';
    out << "Coordinate space:\t" << coordinateSpaceName(image->coordinateSpace) << '\n';
    out << "Min/Max:\t\t" << image->getMinValue(-1) << " - " << image->getMaxValue(-1) << '\n';
    out << "Fill Value:\t\t";
    for (int32_t i = 0; i < image->fillValue.channels; ++i)
        out << image->fillValue.getChannel(i) << ' ';
    out << '\n';
    out.flush();
}

int32_t ilImage::fillRectWithColor(int32_t x, int32_t y, int32_t width, int32_t height,
                                   const ktColor& color) {
    const uint32_t packed = packColorForDisplay(color);
    // The packed word is split from its lowest byte up, so the sample order does not depend on the
    // machine's byte order: 0x80402010 becomes 10, 20, 40, 80 in hex.
    const uint8_t samples[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                                uint8_t(packed >> 24)};
    return fillRegion(x, y, 0, width, height, 1, samples, nullptr, nullptr);
}

void ilImage::rotatePixelBytes() {
    validate();
    if (channels != 4 || sizeX <= 0 || sizeY <= 0)
        return;
    // A strip of rows at a time, through the image's own layout.
    const int32_t width = sizeX, height = sizeY, depth = std::max(sizeZ, 1);
    // A strip holds about a million pixels, which bounds the buffer for large images: a width of
    // 4000 gives 262 rows. Wider than 1048576 pixels, it is still one row.
    const int32_t rows = std::max<int32_t>(1, (1 << 20) / std::max<int32_t>(width, 1));
    std::vector<uint32_t> strip(static_cast<size_t>(width) * std::min(rows, height));
    for (int32_t z = 0; z < depth; ++z)
        for (int32_t y = 0; y < height; y += rows) {
            // The last strip may be shorter than the others.
            const int32_t n = std::min(rows, height - y);
            // A failed read ends the whole pass; strips written before it stay rotated.
            if (readRegion(0, y, z, width, n, 1, strip.data(), 0, y, z, width, n, 1, nullptr) != 0)
                return;
            for (size_t i = 0; i < static_cast<size_t>(width) * n; ++i)
                strip[i] = (strip[i] << 24) | (strip[i] >> 8);
            writeRegion(0, y, z, width, n, 1, strip.data(), 0, y, z, width, n, 1, nullptr);
        }
}
