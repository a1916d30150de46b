/*
 * Exercises the image base class through a small derived class that supplies the required reads,
 * writes and update. Validation leads to update, where the derived class calls the base helpers
 * that work out colour model, value range and page size. Tests can switch that derivation off and
 * call a helper directly, or make reads fail with a chosen status. Since the fake read stores its
 * x origin in the first byte, page and pixel tests can tell which region was asked for.
 */
#include "Components/PaintCore/Memory/ilImage.h"

#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace {

/// A concrete image over the base class alone, exposing the derivation
/// helpers. Reads report the region's origin in the first buffer byte, or
/// fail with a chosen status.
class BaseImage : public ilImage {
public:
    BaseImage() {
        dataType = DataType::UChar;
        order = DimensionOrder::Interleaved;
    }
    // Sets type and order as the default constructor does, because the size alone does not
    // describe a pixel format.
    explicit BaseImage(const ilSize& size) : ilImage(size) {
        dataType = DataType::UChar;
        order = DimensionOrder::Interleaved;
    }
    int32_t readRegion(int32_t x, int32_t, int32_t, int32_t, int32_t, int32_t, void* buffer,
                       int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       const PixelLayout*) override {
        // Counted before the failure check, so failed reads are included.
        ++reads;
        if (failWith)
            return failWith;
        // Touches one byte, whatever the region's size. The origin is cut to 8 bits, so 128 stays
        // 128 but 256 would read as 0.
        static_cast<uint8_t*>(buffer)[0] = uint8_t(x);
        return 0;
    }
    int32_t writeRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int32_t, const PixelLayout*) override {
        return 0;
    }
    void update() override {
        if (derive) {
            // Clears an earlier failure before deriving again. checkColorModel runs last because
            // it compares the derived model with the channel count and may set a new status.
            status = 0;
            defaultColorModel(false);
            defaultMinMax(false);
            defaultPageSize(128, 128, 1, 0);
            checkColorModel();
        }
        ilImage::update();
    }
    using ilImage::checkColorModel;
    using ilImage::defaultColorModel;
    using ilImage::defaultMinMax;
    using ilImage::defaultPageSize;
    // When false, update leaves out the helpers, so fields a test assigned by hand are not derived
    // again.
    bool derive = true;
    // A non-zero value is returned by readRegion as its status, and the buffer is left alone.
    int32_t failWith = 0;
    int reads = 0;
};

} // namespace

TEST(ilImage, SettersFollowTheirKinds) {
    BaseImage image;
    image.validate();
    EXPECT_EQ(image.setSizeX(10), 29); // sizes are not allowed on the base
    EXPECT_EQ(image.sizeX, 1);
    const uint32_t before = image.explicitAttributes;
    EXPECT_EQ(image.setFillValue(image.fillValue), 0);
    // Passing the current fill value succeeds without recording it as explicitly set, unlike the
    // equal size below.
    EXPECT_EQ(image.explicitAttributes, before);

    // Setters check this mask first; without these bits the calls below would be refused with 29,
    // as setSizeX was above.
    image.allowedChanges |=
        ilChange::Sizes | ilChange::SyncFlag | ilChange::Margins | ilChange::PageSize;
    EXPECT_EQ(image.setSizeXY(100, 50), 0);
    EXPECT_EQ(image.sizeY, 50);
    EXPECT_TRUE(image.explicitAttributes & ilChange::SizeY);
    image.validate();
    // An equal value only records the kind.
    image.explicitAttributes &= ~uint32_t(ilChange::SizeX);
    EXPECT_EQ(image.setSizeX(100), 0);
    EXPECT_TRUE(image.explicitAttributes & ilChange::SizeX);
    EXPECT_EQ(image.pendingChanges, 0u);
    // Silent kinds record without marking readers.
    EXPECT_EQ(image.setMargins(2, 2, 0), 0);
    EXPECT_EQ(image.setSyncFlag(0), 0);
    EXPECT_EQ(image.syncFlag, 0);
    int32_t mx, my, mz;
    image.getMargins(&mx, &my, &mz);
    EXPECT_EQ(mx, 2);
    EXPECT_EQ(mz, 0);

    // Value range: quiet, also when nothing changed.
    image.validate();
    EXPECT_EQ(image.setValueRange(1, 2), 0);
    EXPECT_EQ(image.pendingChanges, 0u);
    EXPECT_EQ(image.rangeMax, 2.0);
    EXPECT_EQ(image.setValueRangeFromType(0), 0);
    // The range comes from the unsigned char type again, replacing the maximum of 2 set before.
    EXPECT_EQ(image.rangeMax, 255.0);
}

TEST(ilImage, MinMaxAndFillValueDerivation) {
    BaseImage image(ilSize(4, 4, 1, 3));
    image.validate();
    EXPECT_EQ(image.colorModel, ColorModel::RGB);
    EXPECT_EQ(image.fillValue.type, DataType::UChar);
    EXPECT_EQ(image.fillValue.channels, 3);
    EXPECT_EQ(image.getMaxValue(2), 255.0);
    EXPECT_EQ(image.getMinValue(-1), 0.0);

    // Channel -1 addresses all channels, so channels 0 and 2 both report 7 afterwards.
    EXPECT_EQ(image.setMinValue(7, -1), 0);
    EXPECT_EQ(image.getMinValue(0), 7.0);
    EXPECT_EQ(image.getMinValue(2), 7.0);

    // Changing the data type re-types the fill value and keeps its numbers.
    image.allowedChanges |= ilChange::DataType;
    // The value comes first and the channel second. Writing into the field directly does not mark
    // the fill value as explicit, so the type change below may still convert it.
    image.fillValue.setChannel(9, 1);
    ASSERT_EQ(image.setDataType(DataType::Float), 0);
    image.validate();
    EXPECT_EQ(image.fillValue.type, DataType::Float);
    EXPECT_EQ(image.fillValue.getChannel(1), 9.0);
    EXPECT_EQ(image.fillValue.channels, 3);

    // An explicit fill value is kept; a new channel repeats into the count.
    EXPECT_EQ(image.setFillValueChannel(3, 0), 0);
    EXPECT_TRUE(image.explicitAttributes & ilChange::FillValue);
}

TEST(ilImage, ColorModelAgainstChannels) {
    BaseImage image(ilSize(8, 8, 1, 3));
    image.derive = false;
    image.allowedChanges |= ilChange::Model | ilChange::Channels;
    // Assigned directly, not through a setter, so that checkColorModel meets a four-channel model
    // with a count of 3.
    image.colorModel = ColorModel::RGBA;
    image.checkColorModel();
    EXPECT_EQ(image.channels, 4); // nobody set the count: it follows the model
    EXPECT_EQ(image.pageC, 4);

    BaseImage strict(ilSize(8, 8, 1, 3));
    strict.derive = false;
    strict.allowedChanges |= ilChange::Channels;
    // The count is already 3, but setting it records it as explicit. The conflict with RGBA then
    // yields status 19 instead of a changed count.
    ASSERT_EQ(strict.setChannels(3), 0);
    strict.colorModel = ColorModel::RGBA;
    strict.checkColorModel();
    EXPECT_EQ(strict.status, 19);

    BaseImage separate(ilSize(8, 8, 1, 4));
    separate.derive = false;
    separate.order = DimensionOrder::Separate;
    separate.defaultPageSize(128, 128, 1, 0);
    EXPECT_EQ(separate.pageC, 1);
    // Separate order puts one channel on a page: 128 * 128 * 1 byte = 16384.
    EXPECT_EQ(separate.pageBytes, 16384);

    separate.defaultColorModel(true);
    // With true, four channels become MultiSpectral and no colour meaning is assumed.
    EXPECT_EQ(separate.colorModel, ColorModel::MultiSpectral);
}

TEST(ilImage, SizesInOtherSpaces) {
    BaseImage image(ilSize(100, 50, 1, 1));
    image.allowedChanges |= ilChange::Space;
    ASSERT_EQ(image.setCoordinateSpace(CoordinateSpace::LeftUpper), 0);
    // LeftUpper swaps the axes, so the width is the stored y size, 50, and the height the stored x
    // size, 100.
    EXPECT_EQ(image.getWidth(), 50);
    EXPECT_EQ(image.getHeight(), 100);
    ilSize s = image.getSizeIn(CoordinateSpace::LowerLeft);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 100);
    // Space 0 asks for no conversion and returns the size as stored.
    EXPECT_EQ(image.getSizeIn(0).x, 100);

    BaseImage plain(ilSize(100, 50, 1, 1));
    plain.coordinateSpace = CoordinateSpace::UpperLeft;
    int32_t w, h;
    ImageBox mapped = plain.mapBoxBetween(CoordinateSpace::UpperLeft, ImageBox(10, 20, 0, 5, 5, 1),
                                          &w, &h, CoordinateSpace::LowerLeft);
    // Going from upper to lower origin flips y around the box: 50 - 20 - 5 = 25. The x position
    // and the box size stay.
    EXPECT_EQ(mapped, ImageBox(10, 25, 0, 5, 5, 1));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
}

TEST(ilImage, ClipBoxWithAndWithoutMargins) {
    BaseImage image(ilSize(100, 100, 1, 4));
    image.marginX = 8;
    // Status 24 reports that the box was cut. With the margin of 8, a box from -10 to 0 becomes -8
    // to 0, width 8. The box at 95 keeps its width because 105 is below 108, but y has no margin
    // and its height drops to 5.
    struct Case {
        ImageBox in;
        bool margins;
        ImageBox out;
        int32_t status;
    } cases[] = {
        {{-5, 0, 0, 10, 10, 1}, false, {0, 0, 0, 5, 10, 1}, 24},
        {{-5, 0, 0, 10, 10, 1}, true, {-5, 0, 0, 10, 10, 1}, 0},
        {{-10, 0, 0, 10, 10, 1}, true, {-8, 0, 0, 8, 10, 1}, 24},
        {{95, 95, 0, 10, 10, 1}, true, {95, 95, 0, 10, 5, 1}, 24},
        {{10, 10, 0, 10, 10, 1}, false, {10, 10, 0, 10, 10, 1}, 0},
        {{10, 10, 0, 10, 10, 3}, false, {10, 10, 0, 10, 10, 1}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << " margins " << c.margins);
        // clipBox changes its arguments in place, so it works on a copy and the table entry stays
        // as written.
        ImageBox b = c.in;
        EXPECT_EQ(image.clipBox(b.x, b.y, b.z, b.nx, b.ny, b.nz, c.margins), c.status);
        EXPECT_EQ(b, c.out);
    }
}

TEST(ilImage, BufferSteps) {
    BaseImage image(ilSize(10, 10, 1, 3));
    int32_t pixel, row, plane, channel, n;
    image.bufferStepsWithPlane(10, 4, &pixel, &row, &plane, &channel, &n,
                               DimensionOrder::Interleaved);
    // Interleaved steps build on each other: 3 channels per pixel, 10 * 3 = 30 per row, 30 * 4 =
    // 120 per plane.
    EXPECT_EQ(pixel, 3);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(plane, 120);
    image.bufferSteps(10, &pixel, &row, &channel, &n, DimensionOrder::Sequential);
    // In sequential order a channel's run is one row long, so the next channel starts 10 samples
    // on.
    EXPECT_EQ(channel, 10);
    EXPECT_EQ(n, 3);
    image.bufferSteps(10, &pixel, &row, &channel, &n, DimensionOrder::Separate);
    EXPECT_EQ(row, 10);
    // Separate order handles one channel at a time, hence a count of 1 and a row step without the
    // factor 3.
    EXPECT_EQ(n, 1);
}

TEST(ilImage, BasePagesAreCopies) {
    BaseImage image(ilSize(300, 10, 1, 4));
    image.allowedChanges |= ilChange::Margins;
    image.validate();
    int32_t st = -1;
    // Outside the image: no page, status 0.
    EXPECT_EQ(image.getPage(300, 0, 0, 0, &st, 0), nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(image.getPage(0, 0, 0, 4, &st, 0), nullptr);
    ilPage* page = image.getPage(128, 0, 0, 0, &st, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isValid());
    // The fake read stored the page's x origin here, which shows that the page was filled through
    // readRegion.
    EXPECT_EQ(static_cast<uint8_t*>(page->pageData())[0], 128);
    image.releasePage(page);
    image.releasePage(nullptr);

    image.setMargins(2, 0, 0);
    // With a margin of 2, column -2 still belongs to a page, while -3 is outside and gives none.
    ilPage* inMargin = image.getPage(-2, 0, 0, 0, &st, 0);
    EXPECT_NE(inMargin, nullptr);
    image.releasePage(inMargin);
    EXPECT_EQ(image.getPage(-3, 0, 0, 0, &st, 0), nullptr);
    image.setMargins(0, 0, 0);

    image.failWith = 18;
    EXPECT_EQ(image.getPage(0, 0, 0, 0, &st, 0), nullptr);
    // A failing read yields no page and hands its own status to the caller, unlike a position
    // outside the image, which gives 0.
    EXPECT_EQ(st, 18);
    image.failWith = 0;

    ilPageExtent e = image.pageExtentAt(256, 0, 0, 0);
    // Edge pages are cut to the image: 300 - 256 = 44 columns, and 10 rows instead of 128.
    EXPECT_EQ(e.nx, 44);
    EXPECT_EQ(e.ny, 10);
    EXPECT_EQ(e.nc, 4);
}

TEST(ilImage, PageLists) {
    BaseImage image(ilSize(300, 10, 1, 4));
    // The caller owns the returned list. Pages start at 0, 128 and 256, so a width of 300 needs
    // three.
    std::unique_ptr<ilPageList> list(image.getPageList(0, 0, 0, 300, 10, 1, nullptr, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->status, 0);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->requests[2].x, 256);
    EXPECT_NE(list->requests[2].page, nullptr);

    // A region wholly outside still returns a list, with no entries and status 0, so callers can
    // tell it from a failure.
    std::unique_ptr<ilPageList> empty(image.getPageList(500, 0, 0, 10, 10, 1, nullptr, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(empty->status, 0);
}

TEST(ilImage, GetPixelTakesTheImageFormat) {
    BaseImage image(ilSize(4, 4, 1, 3));
    // An Any value with 0 channels takes over the image's type and channel count during the read.
    PixelValue value(DataType::Any, 0);
    EXPECT_EQ(image.getPixel(2, 1, 0, value), 0);
    EXPECT_EQ(value.type, DataType::UChar);
    EXPECT_EQ(value.channels, 3);
    EXPECT_EQ(value.getChannel(0), 2.0);
}

TEST(ilImage, Description) {
    BaseImage image(ilSize(4, 3, 1, 1));
    std::ostringstream out;
    printImageDescription(&image, "Title", out);
    EXPECT_EQ(out.str(), "Title\n"
                         "Dimensions (x,y,z,c):\t4, 3, 1, 1\n"
                         "Page Size (x,y,z,c):\t128, 128, 1, 1\n"
                         "Data type:\t\tunsigned char\n"
                         "Dimension order:\tinterleaved\n"
                         "Color model:\t\tgrey: minimum value black\n"
                         "Coordinate space:\tunspecified\n"
                         "Min/Max:\t\t0 - 255\n"
                         "Fill Value:\t\t0 \n");
    // A type without a printable name leaves its field empty, but the line is still written; a
    // null title is accepted as well.
    image.dataType = 3;
    std::ostringstream odd;
    printImageDescription(&image, nullptr, odd);
    EXPECT_NE(odd.str().find("Data type:\t\t\n"), std::string::npos);
}

TEST(ilImage, UnprovidedOperations) {
    BaseImage image;
    // The base class has no fill of its own and answers 20, whatever the arguments.
    EXPECT_EQ(image.fillRegion(0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr), 20);
    EXPECT_EQ(image.reservedRegionOp(0, 0, 0, 0, 0, 0, 0, 0, 0), 29);
    EXPECT_EQ(image.reservedQuery(), 0);
    ilPoint p{3, 4};
    EXPECT_EQ(image.mapToImage(p).y, 4);
    EXPECT_EQ(zeroPixelRGBA.channels, 4);
    EXPECT_EQ(zeroPixelGrey.channels, 1);
    EXPECT_EQ(zeroPixelGrey.getChannel(0), 0.0);
}
