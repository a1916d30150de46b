/*
 * Checks how a paint source builds, searches and releases the reduced copies of its image, and how
 * the small classes that name and generate images behave. Test images come from a formula of the
 * pixel position, so no files are read. Counted objects go into Hold for the length of a test, and
 * a raw image is handed to a source that takes its own reference. The registry of generator makers
 * outlives a single controller, so the test that counts its notices resets it first.
 */
#include "Components/PaintCore/Brushes/ImagePaintObj.h"

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/IdList.h"
#include "Components/PaintCore/Brushes/ImageGeneratorSolid.h"
#include "Components/PaintCore/Brushes/ImageGntrController.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// The value depends on x and y only and wraps at 256: x = 40, y = 10 gives 280 + 30 = 310, stored
// as 54.
ilDKMemoryImg* grey(int w, int h) {
    return makeImage(w, h, 4, [](int x, int y, int) { return (x * 7 + y * 3) & 0xff; });
}

struct Counter : Observer {
    int changes = 0;
    void observableChanged(Observable*) override { ++changes; }
};

} // namespace

// Each step adds two sizes, and each size has its own squeezed copies, so n steps give 2 x n x n
// levels: 2 for one step, 8 for two, 32 for four. An image with no step has its source as the
// single level.
TEST(ImagePaintObj, LevelCounts) {
    const uint8_t black[4] = {0, 0, 0, 255};
    const struct {
        const char* what;
        ilImage* image;
        uint32_t levels;
    } cases[] = {
        {"a 1 x 1 colour", new ilConstImg(PixelValue(DataType::UChar, 4, black)), 1},
        {"600 x 600: the smaller side is above 512", grey(600, 600), 1},
        {"2 x 7: one size step", grey(2, 7), 2},
        {"8 x 8: two steps", grey(8, 8), 8},
        {"64 x 40: four steps", grey(64, 40), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hold<ImagePaintObj> source(new ImagePaintObj(c.image));
        EXPECT_EQ(source->levelCount(), c.levels);
        // Compared by pointer: level 0 is the very image passed in, not a copy of it.
        EXPECT_EQ(source->level(0), c.image);
        EXPECT_EQ(source->imageFor(0, 0), c.image);
        // The count is one past the last index, and asking there gives null rather than the
        // smallest copy.
        EXPECT_EQ(source->level(c.levels), nullptr);
    }
}

// The 32 levels lie in blocks, one per size, of 7, 7, 5, 5, 3, 3, 1 and 1 levels. So level 7 opens
// the second block, and levels 30 and 31 are the last two blocks, each without squeezed copies.
TEST(ImagePaintObj, ReducedCopiesAndTheirSearch) {
    ilDKMemoryImg* image = grey(64, 40);
    Hold<ImagePaintObj> source(new ImagePaintObj(image));
    ASSERT_EQ(source->levelCount(), 32u);
    // The first block: the source and its squeezed copies (three pairs).
    EXPECT_EQ(source->level(1)->getHeight(), 29); // 40 x 0.7071
    // Sizes that come out fractional are rounded up: 28.28 becomes 29 here, and 14.14 becomes 15
    // at level 3.
    EXPECT_EQ(source->level(2)->getHeight(), 20); // 40 x 0.5
    EXPECT_EQ(source->level(3)->getHeight(), 15); // 20 x 0.7071
    EXPECT_EQ(source->level(4)->getHeight(), 10);
    EXPECT_EQ(source->level(7)->getWidth(), 46); // the 0.7071 size starts its block
    // The smallest isotropic copies: 8 x 5 and about 5.7 x 3.5.
    EXPECT_EQ(source->level(30)->getWidth(), 8);
    EXPECT_EQ(source->level(30)->getHeight(), 5);
    EXPECT_EQ(source->level(31)->getWidth(), 6);
    EXPECT_EQ(source->level(31)->getHeight(), 4);
    // The copies belong to the source alone. Level 0 is left out because it came from the caller.
    for (uint32_t i = 1; i < 32; ++i)
        EXPECT_EQ(source->level(i)->refCount, 1) << i;

    // A request larger than the source falls back to the source, as nothing bigger exists.
    EXPECT_EQ(source->imageFor(1000, 1000), image);
    EXPECT_EQ(source->imageFor(1, 1), source->level(31));
    EXPECT_EQ(source->imageFor(7, 5), source->level(30));
    // The most squeezed copy of the smallest size whose width covers.
    ilImage* found = source->imageFor(40, 5);
    // Of the sizes at least 40 wide, the one 46 wide is the smallest. The height bounds accept
    // only a squeezed copy of it, since unsqueezed it would be 29 high.
    EXPECT_GE(found->getWidth(), 40);
    EXPECT_GE(found->getHeight(), 5);
    EXPECT_LT(found->getHeight(), 10);
}

TEST(ImagePaintObj, SetImageAnnouncesOnlyANewImage) {
    ilDKMemoryImg* first = grey(4, 4);
    Hold<ImagePaintObj> source(new ImagePaintObj(first));
    Counter counter;
    source->addObserver(&counter);
    // Setting the image already held must not notify, or observers would redo work for nothing.
    source->setImage(first);
    EXPECT_EQ(counter.changes, 0);
    source->setImage(grey(5, 5));
    EXPECT_EQ(counter.changes, 1);
    // Null drops all levels but sends no notice, so an observer cannot rely on being told that the
    // image went away.
    source->setImage(nullptr);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(source->levelCount(), 0u);
    EXPECT_EQ(source->imageFor(0, 0), nullptr);
    EXPECT_EQ(source->imageFor(3, 3), nullptr);
    // The counter is declared after the source and so is destroyed first; removing it keeps the
    // source from holding a pointer to a dead observer.
    source->removeObserver(&counter);
}

TEST(ImagePaintObj, HoldsOneReferencePerLevel) {
    ilDKMemoryImg* image = grey(8, 8);
    image->ref(); // the test's own
    {
        Hold<ImagePaintObj> source(new ImagePaintObj(image));
        // One reference is the test's and one the source's, so level 0 is counted once however
        // many copies were made from it.
        EXPECT_EQ(image->refCount, 2);
    }
    EXPECT_EQ(image->refCount, 1);
    image->unref();
}

TEST(IdList, TypesAndName) {
    IdList list("OxrStroke");
    EXPECT_STREQ(list.name(), "OxrStroke");
    EXPECT_FALSE(list.hasType("OxrOper"));
    list.addType("OxrOper");
    list.addType("OxrStroke");
    // A null type is ignored, so the count below stays at two.
    list.addType(nullptr);
    EXPECT_EQ(list.typeCount(), 2u);
    EXPECT_TRUE(list.hasType("OxrOper"));
    EXPECT_TRUE(list.hasType("OxrStroke"));
    // Types match as whole strings; a prefix is not enough.
    EXPECT_FALSE(list.hasType("OxrStrok"));
    EXPECT_FALSE(list.hasType(nullptr));
    const std::string longName(300, 'x');
    IdList named(longName.c_str());
    // A name that is too long is cut to the limit, not refused. The size excludes the terminator.
    EXPECT_EQ(std::string(named.name()).size(), IdList::kMaxNameBytes);
    IdList unnamed(nullptr);
    EXPECT_STREQ(unnamed.name(), "");
}

TEST(ImageGntrController, WithoutGeneratorHandsOutNothing) {
    ImageGntrController a, b;
    EXPECT_EQ(a.generator(), nullptr);
    EXPECT_EQ(a.generatorName(), nullptr);
    // Asked repeatedly to show that no earlier call creates a generator on demand.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.image(10, 10), nullptr);
    EXPECT_EQ(a.smartImage(10, 10), nullptr);
    // Two controllers without a generator count as equal, while a null controller always differs.
    EXPECT_FALSE(a.differs(&b));
    EXPECT_TRUE(a.differs(nullptr));
    EXPECT_FALSE(a.setGeneratorByName("ImageGeneratorSolid"));
    EXPECT_EQ(a.generator(), nullptr);
    a.copyFrom(b);
    EXPECT_TRUE(a.isDirty());
    a.clear();
    EXPECT_EQ(a.image(1, 1), nullptr);
}

TEST(ImageGntrController, RegistersTheSolidMakerAndTellsTheHostOnce) {
    // The notice is a plain function pointer, so its lambda cannot capture locals and reports
    // through statics. The count is set to zero again below because a static is initialised only
    // once per process.
    static int notices = 0;
    static void* noticed = nullptr;
    notices = 0;
    FakeHost host;
    host.table.imageGeneratorNotice = [](void* controller) {
        ++notices;
        noticed = controller;
    };
    // Controllers made by earlier tests may already have registered the maker, and then no notice
    // would arrive here.
    ImageGntrController::resetRegistryForTesting();
    ImageGntrController first("Anything");
    ImageGntrController second;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(noticed, &first);
    EXPECT_NE(ImageGntrController::registeredMaker("ImageGeneratorSolid"), nullptr);
    EXPECT_EQ(ImageGntrController::registeredMaker("Other"), nullptr);
    // The maker works; the controllers still never use it.
    ImageGenerator* made = ImageGntrController::registeredMaker("ImageGeneratorSolid")(&second);
    EXPECT_TRUE(made->hasType("ImageGeneratorSolid"));
    EXPECT_EQ(made->owner(), &second);
    // The maker hands ownership to its caller. It records the controller as owner but does not
    // install the generator there, as the next check shows.
    delete made;
    EXPECT_EQ(second.generator(), nullptr);
}

TEST(ImageGeneratorSolid, ColourTypesAndImages) {
    ImageGntrController owner;
    ImageGeneratorSolid solid(&owner);
    EXPECT_STREQ(solid.name(), "ImageGeneratorSolid");
    EXPECT_TRUE(solid.hasType("ImageGenerator"));
    EXPECT_TRUE(solid.hasType("ImageGeneratorSolid"));
    // A new generator is opaque red already.
    EXPECT_FALSE(solid.setColor(255, 0, 0, 255));
    owner.image(1, 1); // clears the owner's dirty flag (no generator: stays)
    // The result tells whether the colour changed. For UChar the fraction is cut off, so 10.9 is
    // stored as 10, not 11.
    EXPECT_TRUE(solid.setColor(10.9f, 20, 30, 255));
    EXPECT_TRUE(owner.isDirty());
    int32_t type;
    float values[4];
    solid.colorValues(type, values);
    EXPECT_EQ(type, DataType::UChar);
    EXPECT_EQ(values[0], 10.0f);
    EXPECT_EQ(values[2], 30.0f);

    ilImage* image = solid.generate(5, 5);
    ASSERT_NE(image, nullptr);
    image->ref();
    EXPECT_NE(ilSmartImage::asSmartImage(image), nullptr);
    uint8_t pixel[4];
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    // The buffer is described by the same region as the request, so the single pixel at (3, 2)
    // lands at the start of the array. Zero means success.
    EXPECT_EQ(image->readRegion(3, 2, 0, 1, 1, 1, pixel, 3, 2, 0, 1, 1, 1, &layout), 0);
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[1], 20);
    image->unref();

    ImageGeneratorSolid other(nullptr);
    EXPECT_TRUE(other.differs(&solid));
    other.copyFrom(solid);
    EXPECT_FALSE(other.differs(&solid));
    // Copying takes over the owner as well as the colour, replacing the null given at
    // construction.
    EXPECT_EQ(other.owner(), &owner);
    EXPECT_TRUE(solid.differs(nullptr));
    ImageGenerator plain(nullptr, "ImageGenerator");
    // The comparison is not symmetric: the solid generator sees a plain one as different, but the
    // plain one, having no colour to compare, does not.
    EXPECT_TRUE(solid.differs(&plain));
    EXPECT_FALSE(plain.differs(&solid));
    EXPECT_EQ(plain.generate(1, 1), nullptr);
}
